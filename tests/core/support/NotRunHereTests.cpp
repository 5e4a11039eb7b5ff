// How a test that needs private mounts says why it cannot run: the cause
// that scripts/test counts must be the one that holds here.

#include "tests/testing/NotRunHere.h"
#include "tests/testing/SmallFileSystem.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

TEST(NotRunHere, AChrootWhoseRootIsNoMountIsNotCalledAContainer) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded, "to chroot");
    }
    if (const auto unavailable = testing::smallFileSystemUnavailable()) {
        GTEST_SKIP() << *unavailable;
    }
    // A chroot into a plain folder, in a mount namespace of the child's own
    // (nothing of it reaches this process's mounts).
    const testing::TemporaryDirectory dir;
    const fs::path root = dir.path() / "root";
    fs::create_directories(root / "tmp");
    const std::string said = testing::reportFromChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::chroot(root.c_str()) != 0 || ::chdir("/") != 0) {
            return "cannot chroot\n";
        }
        return testing::smallFileSystemUnavailable().value_or("available") + "\n";
    });
    EXPECT_TRUE(said.starts_with("[not run here: / not a mount point] ")) << said;
}

} // namespace
} // namespace kestrelane
