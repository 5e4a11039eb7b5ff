#pragma once

#include "core/support/FileDescriptor.h"

#include <filesystem>
#include <sys/types.h>

namespace kestrelane::testing {

// Another process that holds the exclusive flock on a lock file, as the other
// program does in the middle of a transaction. Made, the lock is held (the
// child has said so); it is held until release() or until the holder is
// killed, and released when this goes.
class LockHolder {
public:
    // Creates the lock file (and its folder) when missing.
    explicit LockHolder(const std::filesystem::path& lockFile);
    ~LockHolder();

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    pid_t pid() const { return pid_; }
    // Lets the holder release the lock and end, and waits until it has.
    void release();

private:
    pid_t pid_ = -1;
    FileDescriptor release_; // closed, it lets the holder go
};

} // namespace kestrelane::testing
