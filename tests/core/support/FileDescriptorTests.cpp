#include "core/support/FileDescriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace kestrelane {
namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

FileDescriptor openNull() {
    FileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd);
    return fd;
}

TEST(FileDescriptor, MovingHandsOverTheOneDescriptorAndLeavesNothingToClose) {
    FileDescriptor first = openNull();
    const int number = first.get();

    // The moved-from state is the point here.
    FileDescriptor second(std::move(first));
    EXPECT_EQ(first.get(), -1); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(first);
    EXPECT_EQ(first.close(), 0);
    EXPECT_EQ(second.get(), number);
    EXPECT_TRUE(isOpen(number));

    // Assigning over a held descriptor closes the old one.
    FileDescriptor third = openNull();
    const int replaced = third.get();
    third = std::move(second);
    EXPECT_EQ(third.get(), number);
    EXPECT_FALSE(second); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(isOpen(replaced));
    EXPECT_TRUE(isOpen(number));

    auto owner = std::make_unique<FileDescriptor>(std::move(third));
    owner.reset();
    EXPECT_FALSE(isOpen(number));
}

TEST(FileDescriptor, CloseReportsWhatClosingReportsOnce) {
    FileDescriptor fine = openNull();
    const int number = fine.get();
    EXPECT_EQ(fine.close(), 0);
    EXPECT_FALSE(fine);
    EXPECT_FALSE(isOpen(number));
    EXPECT_EQ(fine.close(), 0); // nothing left to close, nothing closed twice

    // A number no process holds: closing it fails, and says why.
    FileDescriptor bad(1 << 20);
    errno = 0;
    EXPECT_EQ(bad.close(), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(bad);
}

TEST(FileDescriptor, ReleaseHandsTheDescriptorToANewOwner) {
    FileDescriptor fd = openNull();
    const int number = fd.get();
    EXPECT_EQ(fd.release(), number);
    EXPECT_FALSE(fd);
    fd = FileDescriptor();
    EXPECT_TRUE(isOpen(number));
    ::close(number);
}

} // namespace
} // namespace kestrelane
