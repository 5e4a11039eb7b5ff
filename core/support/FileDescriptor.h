#pragma once

#include <unistd.h>
#include <utility>

namespace kestrelane {

// An open file descriptor with one owner, closed when the owner goes. Every
// descriptor this system opens is held by one of these from the moment it is
// opened; a moved-from one holds none (get() is -1) and closes nothing.
//
// While a file is held open its inode cannot be freed, so no other file can
// take over its number (see HeldFile).
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes it now; the result of close(2) (with errno set on -1), or 0 when
    // it was not open. A caller that wrote through it reads the result: some
    // file systems only report a failed write there.
    int close() {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 ? ::close(fd) : 0;
    }

    // Hands the descriptor over to a new owner (such as a directory stream,
    // which closes it), leaving this one empty.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

} // namespace kestrelane
