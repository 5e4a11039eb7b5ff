/*
 * Lets a test face a lock file whose exclusive flock another process holds. The constructor forks
 * a child that takes the lock, reports it with one byte on one pipe, then waits on a second pipe.
 * release() closes the parent's end of that second pipe and reaps the child, whose exit drops the
 * lock.
 */
#include "tests/testing/LockHolder.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelane::testing {

LockHolder::LockHolder(const std::filesystem::path& lockFile) {
    std::filesystem::create_directories(lockFile.parent_path());
    int held[2];
    int letGo[2];
    // Closed on exec: a program the test starts meanwhile must not keep the
    // holder from hearing that it may let go.
    if (::pipe2(held, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (::pipe2(letGo, O_CLOEXEC) != 0) {
        ::close(held[0]);
        ::close(held[1]);
        throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls: the test may run threads.
        ::close(held[0]);
        ::close(letGo[1]);
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // flock blocks until whoever holds the lock lets go, so the constructor waits that long
        // too.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
            ::_exit(1);
        }
        const char byte = 1;
        if (::write(held[1], &byte, 1) != 1) {
            ::_exit(1);
        }
        char ignored = 0;
        while (::read(letGo[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(letGo[0]);
    release_ = FileDescriptor(letGo[1]);
    char byte = 0;
    ssize_t count = 0;
    do {
        // Zero bytes here mean that the child ended, or that fork failed, before writing, because
        // every write end is closed by then.
        count = ::read(held[0], &byte, 1);
    } while (count < 0 && errno == EINTR);
    ::close(held[0]);
    if (pid_ < 0 || count != 1) {
        release();
        throw std::runtime_error("the lock holder could not take the lock");
    }
}

LockHolder::~LockHolder() {
    release();
}

void LockHolder::release() {
    release_.close();
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

} // namespace kestrelane::testing
