#pragma once

#include "core/model/PersistedState.h"
#include "core/store/LocalStore.h"
#include "tests/testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrelane::testing {

// A task whose identifier follows from its title, so that documents built
// twice compare equal.
FocusTask task(std::string title, double createdAt = 1);

// The initial document at `revision`, holding one task per title.
PersistedState document(std::int64_t revision, const std::vector<std::string>& titles = {});

// A stored task as JSON with the given title (blank titles fail validation).
inline std::string storedTask(const std::string& title) {
    return R"({"id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","title":")" + title +
           R"(","notes":"","priority":"high","manualPosition":0,"status":"pending",)"
           R"("createdAt":1,"updatedAt":1,"skipCount":0,"accumulatedFocusSeconds":0})";
}

// The names of the entries of `folder`, sorted; empty when it does not exist.
inline std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the lock on `lockFile` can be taken right now (without waiting).
inline bool lockIsFree(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Holds the lock of `store` while `operation` starts on another thread with
// a copy of it, waits until that copy is waiting for the lock (or the
// operation ended without it), runs `whileHeld`, then releases the lock and
// waits for `operation`, passing on its failure.
inline void runAgainstHeldLock(const LocalStore& store,
                               const std::function<void(const LocalStore&)>& operation,
                               const std::function<void()>& whileHeld) {
    std::promise<void> reached;
    bool told = false; // only the operation's thread touches it
    const auto tell = [&] {
        if (!told) {
            told = true;
            reached.set_value();
        }
    };
    const LocalStore waiting =
        store.withLockWait({.bound = std::chrono::hours(1), .onWaiting = [&](bool started) {
                                if (started) {
                                    tell();
                                }
                            }});
    std::thread waiter;
    std::exception_ptr failure;
    store.withExclusiveLock([&] {
        waiter = std::thread([&] {
            try {
                operation(waiting);
            } catch (...) {
                failure = std::current_exception();
            }
            tell();
        });
        reached.get_future().wait();
        whileHeld();
    });
    waiter.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Runs `work` in a forked child, which ends with `_exit` and the value it
// returns (99 when it throws), never returning into the test framework.
inline pid_t runInChild(const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 99;
        try {
            status = work();
        } catch (...) {
        }
        ::_exit(status);
    }
    return pid;
}

// The exit status of a child, or -1 when it did not exit normally.
inline int exitStatus(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kestrelane::testing
