#pragma once

#include <functional>
#include <mutex>

namespace kestrelane {

// Whether the app is waiting for the state file while another program holds
// its lock: while one of its waits for the lock lasts, and while the state
// file is still to be opened because the opening could not take the lock
// (the heartbeat tries again). Told on the core thread; heard by whoever
// listens, on the core thread too, at once and at every change.
class DataFileWait {
public:
    // A wait for the lock began (true) or ended (false); see LockWait.
    void lockWaiting(bool waiting);
    // The state file is still to be opened (true), or opened or given up
    // (false).
    void setOpeningOwed(bool owed);
    bool openingOwed() const;

    // `listener` hears whether the app is waiting, now and at every change;
    // it runs on the thread that tells, under this object's lock, so it only
    // passes the value on.
    void listen(std::function<void(bool waiting)> listener);

private:
    void tell();

    mutable std::mutex mutex_;
    bool lockWaiting_ = false;
    bool openingOwed_ = false;
    bool told_ = false;
    std::function<void(bool)> listener_;
};

} // namespace kestrelane
