/*
 * Builds unusual files that tests put where a program expects data, and runs an operation against
 * them without hanging. refusalOf runs the operation through endsWithoutWaiting, which sets a
 * FifoWaitBreaker thread on FIFO cases so that a reader blocked on the pipe gets end of file after
 * the limit. Other helpers leave a killed writer's temporary file, read permission bits and swap
 * the umask for a scope.
 */
#include "tests/testing/OddFiles.h"

#include "core/support/Error.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kestrelane::testing {

namespace fs = std::filesystem;

namespace {

// errno is read when the message is built, so this must be called straight after the failing
// system call.
[[noreturn]] void failed(const std::string& what, const fs::path& path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

} // namespace

const std::vector<OddFileCase>& oddFileCases() {
    static const std::vector<OddFileCase> cases{
        {OddFileKind::fifo, "a named pipe"},
        {OddFileKind::device, "a device"},
        {OddFileKind::socket, "a socket"},
    };
    return cases;
}

void makeOddFile(OddFileKind kind, const fs::path& path) {
    fs::create_directories(path.parent_path());
    switch (kind) {
    case OddFileKind::fifo:
        if (::mkfifo(path.c_str(), 0600) != 0) {
            failed("mkfifo", path);
        }
        return;
    case OddFileKind::device:
        fs::create_symlink("/dev/zero", path);
        return;
    case OddFileKind::socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path must also hold the terminating NUL, so a path as long as the array is refused.
        if (path.native().size() >= sizeof address.sun_path) {
            throw std::runtime_error("socket path too long: " + path.string());
        }
        std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
        // The socket file stays after the descriptor is closed; nothing
        // answers on it then, which is all a reader could meet.
        const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd.get(), 1) != 0) {
            failed("bind", path);
        }
        return;
    }
    }
}

void makeSparseFile(const fs::path& path, std::uint64_t size) {
    fs::create_directories(path.parent_path());
    // ftruncate extends the empty, truncated file with a hole, so no data blocks are written.
    const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
        failed("ftruncate", path);
    }
}

FifoWaitBreaker::FifoWaitBreaker(fs::path fifo, std::chrono::milliseconds limit) {
    if (fifo.empty()) {
        return;
    }
    // The thread uses this, which stays valid because the destructor joins the thread first.
    thread_ = std::thread([this, fifo = std::move(fifo), limit] {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Opening for writing with O_NONBLOCK fails while no reader has the FIFO open, so it
        // retries every 5 ms until stopped; broke_ is set on the first pass, whatever the open
        // returns.
        while (!stop_) {
            broke_ = true;
            // Opening it is all it takes; the descriptor closes at once.
            const FileDescriptor fd(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

FifoWaitBreaker::~FifoWaitBreaker() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::vector<UnreadableFileCase> unreadableFileCases() {
    std::vector<UnreadableFileCase> cases;
    for (const auto& odd : oddFileCases()) {
        cases.push_back({odd.name,
                         [kind = odd.kind](const fs::path& path) { makeOddFile(kind, path); },
                         ", not a regular file", odd.kind == OddFileKind::fifo});
    }
    // The size is one byte past maximumReadableFileBytes, just over the limit that the reason
    // names.
    cases.push_back(
        {"a sparse file over 512 MiB",
         [](const fs::path& path) { makeSparseFile(path, maximumReadableFileBytes + 1); },
         ": The file is larger than 512 MiB"});
    return cases;
}

bool endsWithoutWaiting(const std::function<void()>& work, const fs::path& fifo,
                        std::chrono::milliseconds limit) {
    // The failure is held, not let through, so broke() is read before the breaker's destructor
    // stops and joins its thread; it is rethrown afterwards.
    std::exception_ptr failure;
    bool broke = false;
    {
        const FifoWaitBreaker breaker(fifo, limit);
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        broke = breaker.broke();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return !broke;
}

Refusal refusalOf(const std::function<void()>& operation, const UnreadableFileCase& c,
                  const fs::path& file) {
    Refusal refusal;
    // Only Error is caught here, for its message; other exceptions pass through endsWithoutWaiting
    // to the caller. Non-FIFO cases get an empty path, so no breaker thread runs and waited stays
    // false.
    refusal.waited = !endsWithoutWaiting(
        [&] {
            try {
                operation();
            } catch (const Error& error) {
                refusal.message = error.message();
            }
        },
        c.fifo ? file : fs::path());
    return refusal;
}

void leaveKilledWritersDebris(const fs::path& destination) {
    const pid_t child = ::fork();
    if (child < 0) {
        failed("fork for", destination);
    }
    if (child == 0) {
        try {
            AtomicFileWriter writer(destination);
            // SIGKILL after a partial write gives the writer no chance to run destructors, so its
            // temporary file stays. An exception instead ends the child with status 1, which the
            // parent reports as not killed.
            writer.write("{\"half of");
            ::raise(SIGKILL);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFSIGNALED(status)) {
        throw std::runtime_error("the writer of " + destination.string() + " was not killed");
    }
}

unsigned permissions(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        failed("lstat", path);
    }
    // 07777 keeps the setuid, setgid and sticky bits with the permission bits and drops the file
    // type.
    return info.st_mode & 07777;
}

ScopedUmask::ScopedUmask(unsigned mask) : saved_(::umask(static_cast<mode_t>(mask))) {}

ScopedUmask::~ScopedUmask() {
    ::umask(static_cast<mode_t>(saved_));
}

} // namespace kestrelane::testing
