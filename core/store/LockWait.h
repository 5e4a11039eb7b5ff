#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

namespace kestrelane {

// How long a program waits for the state file's lock while another one holds
// it, as a database waits when it is busy: long enough for any transaction of
// the other program, short enough that a holder that stopped (a process
// suspended in the middle of a save) makes the caller fail instead of hang.
inline constexpr std::chrono::milliseconds lockWaitBound{5000};

// How a caller waits for the state file's lock.
struct LockWait {
    // Past this, the caller gives up: LocalStoreError::lockBusy, and nothing
    // has been changed.
    std::chrono::milliseconds bound = lockWaitBound;
    // Told, on the waiting thread, when the lock is found held and a wait
    // begins (true), and when that wait ends, with the lock or without (false).
    // A lock taken at once is no wait and is not told.
    std::function<void(bool waiting)> onWaiting;
    // A stop asked for ends the wait at once, without the lock (a program
    // that quits does not wait out the bound).
    std::stop_token stop;
};

// Takes the exclusive flock on the open file `fd` as `wait` allows. Returns 0
// once it holds it, EWOULDBLOCK when the bound passed or a stop was asked for
// first, and any other failure's error number.
int takeExclusiveLock(int fd, const LockWait& wait);

} // namespace kestrelane
