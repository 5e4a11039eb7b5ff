#pragma once

#include "core/support/FileDescriptor.h"
#include "helper/SignalsHeld.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace kestrelane::helper {

// Where the installed helpers take turns: a folder that only root may enter,
// so that no other account can open, let alone lock, the file in it. (A lock
// on /etc or /etc/hosts, which every account can open, could be taken by
// anyone to stall the helper.) /run is cleared at each start of the system.
inline constexpr std::string_view systemHelperLockFolder = "/run/kestrelane";
inline constexpr std::string_view helperLockFileName = "hosts-helper.lock";

// How long a helper waits for another one's turn to end. A turn reads, checks
// and writes at most the largest hosts file accepted, a few seconds even on a
// slow disk; one that lasts longer belongs to a helper that was stopped or
// hangs, and the waiting one gives up with a message rather than hold up the
// program that started it (which waits for the helper).
inline constexpr std::chrono::milliseconds helperLockWaitBound{20'000};

struct HelperLockPlace {
    std::filesystem::path folder;
    std::chrono::milliseconds wait = helperLockWaitBound;
};

// One helper's turn: the exclusive flock on helperLockFileName in
// `place.folder`. The folder is made (mode 0700) when missing. A folder or
// lock file that is a symbolic link or of another type, that belongs to
// someone but root (or `trustedUser`, which tests that run unprivileged name),
// that group or others may open, or a lock file with more than one link, is
// refused (unsafeLock) and nothing is changed. Another helper's turn is waited
// for `place.wait` at most, then lockBusy. While the turn lasts, the signals
// that SignalsHeld names are held off, and one that arrived is delivered only
// once the lock is released: a helper never ends or stops holding it. Throws
// HostsHelperError.
class HelperLock {
public:
    HelperLock(const HelperLockPlace& place, uid_t trustedUser);
    HelperLock(const HelperLock&) = delete;
    HelperLock& operator=(const HelperLock&) = delete;
    ~HelperLock();

private:
    FileDescriptor fd_;
    std::optional<SignalsHeld> held_;
};

} // namespace kestrelane::helper
