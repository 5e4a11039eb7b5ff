#include "core/support/BoundedLockWait.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <sys/file.h>

namespace kestrelane {

namespace {

int tryLock(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// A released flock wakes no one who is not blocked in flock itself, and a
// blocked flock cannot be given a deadline: the wait tries again after pauses
// that grow to this, as a database's busy handler does.
constexpr std::chrono::milliseconds longestPause{50};

} // namespace

int takeExclusiveLockWithin(int fd, std::chrono::milliseconds bound, std::stop_token stop,
                            const std::function<void(bool waiting)>& onWaiting) {
    int error = tryLock(fd);
    if (error != EWOULDBLOCK) {
        return error;
    }
    if (onWaiting) {
        onWaiting(true);
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::chrono::milliseconds pause{1};
    // Only a stop wakes the pause early.
    std::mutex mutex;
    std::condition_variable_any stopped;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || stop.stop_requested()) {
            break;
        }
        {
            std::unique_lock lock(mutex);
            stopped.wait_for(lock, stop,
                             std::min<std::chrono::steady_clock::duration>(pause, deadline - now),
                             [] { return false; });
        }
        error = tryLock(fd);
        if (error != EWOULDBLOCK) {
            break;
        }
        pause = std::min(pause * 2, longestPause);
    }
    if (onWaiting) {
        onWaiting(false);
    }
    return error;
}

} // namespace kestrelane
