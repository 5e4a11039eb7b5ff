#include "core/blocking/HostsDocument.h"
#include "core/support/Files.h"
#include "helper/HelperLock.h"
#include "helper/HostsHelper.h"
#include "tests/testing/LockHolder.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelane::helper {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Everything here works on temporary files: the target and the lock's folder
// are always injected.
const std::string base = "127.0.0.1 localhost\n";
const std::string applied = HostsDocument(base).applying({"a.com"});

FileOwner ourselves() {
    return FileOwner{::getuid(), ::getgid()};
}

struct HelperRun {
    int status;
    std::string errors;
};

// The helper program on dir/"hosts", given `input`, with its lock at `lock`.
HelperRun runHelper(const TemporaryDirectory& dir, const std::string& input,
                    const HelperLockPlace& lock) {
    testing::writeTextFile(dir / "input", input);
    const int fd = ::open((dir / "input").c_str(), O_RDONLY | O_CLOEXEC);
    std::ostringstream errors;
    const int status = runHostsHelper({}, fd, errors, dir / "hosts", ourselves(), lock);
    ::close(fd);
    return {status, errors.str()};
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// While one helper has its turn, the next waits for it up to the bound, then
// gives up saying what held it up and that nothing was written.
TEST(HelperLockTests, AnotherHelpersTurnIsWaitedForUpToTheBoundThenGivenUpOnSayingSo) {
    TemporaryDirectory dir;
    testing::writeTextFile(dir / "hosts", base);
    const HelperLockPlace lock{dir / "lock", std::chrono::milliseconds(100)};
    { const HelperLock first(lock, ::getuid()); }
    struct stat folder {};
    ASSERT_EQ(::stat((dir / "lock").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u); // the helper made it only root's

    const fs::path lockFile = dir / "lock" / "hosts-helper.lock";
    testing::LockHolder otherHelper(lockFile);
    const HelperRun refused = runHelper(dir, applied, lock);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "Another change of the hosts file still held " + quoted(lockFile) +
                                  " after 100 milliseconds; the hosts file was left unchanged.\n");
    EXPECT_EQ(readFile(dir / "hosts"), base);

    otherHelper.release();
    const HelperRun done = runHelper(dir, applied, lock);
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_EQ(readFile(dir / "hosts"), applied);
}

// Anyone who can open the lock file can lock it, and so stall every helper: a
// folder or file that someone but root owns or may open, or a link that might
// lead anywhere, is refused before anything is written, naming it.
TEST(HelperLockTests, RefusesALockPlaceThatSomeoneButRootCouldReach) {
    const bool root = ::geteuid() == 0;
    const uid_t other = 65534;
    struct Case {
        std::string name;
        bool needsRoot;
        std::function<void(const fs::path& folder, const fs::path& file)> make;
        bool onFile; // else on the folder
        std::string problem;
    };
    const auto folder = [](mode_t mode) {
        return [mode](const fs::path& path) {
            fs::create_directory(path);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        };
    };
    const auto file = [folder](mode_t mode) {
        return [folder, mode](const fs::path& in, const fs::path& path) {
            folder(0700)(in);
            testing::writeTextFile(path, "");
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        };
    };
    const Case cases[] = {
        {"folder open to others", false,
         [&](const fs::path& in, const fs::path&) { folder(0755)(in); }, false,
         "is open to group or others (mode 0755)"},
        {"folder of another user", true,
         [&](const fs::path& in, const fs::path&) {
             folder(0700)(in);
             ASSERT_EQ(::chown(in.c_str(), other, other), 0);
         },
         false, "belongs to user 65534"},
        {"folder that is a link", false,
         [&](const fs::path& in, const fs::path&) {
             folder(0700)(in.parent_path() / "elsewhere");
             fs::create_symlink("elsewhere", in);
         },
         false, "is a symbolic link, not a folder"},
        {"file open to others", false, file(0644), true, "is open to group or others (mode 0644)"},
        {"file of another user", true,
         [&](const fs::path& in, const fs::path& path) {
             file(0600)(in, path);
             ASSERT_EQ(::chown(path.c_str(), other, other), 0);
         },
         true, "belongs to user 65534"},
        {"file with a second link", false,
         [&](const fs::path& in, const fs::path& path) {
             file(0600)(in, path);
             fs::create_hard_link(path, in / "second");
         },
         true, "has 2 links"},
        {"file that is a link", false,
         [&](const fs::path& in, const fs::path& path) {
             file(0600)(in, in / "elsewhere");
             fs::create_symlink("elsewhere", path);
         },
         true, "is a symbolic link, not a regular file"},
        {"file that is a folder", false,
         [&](const fs::path& in, const fs::path& path) {
             folder(0700)(in);
             folder(0700)(path);
         },
         true, "is a folder, not a regular file"},
        {"file that is a named pipe", false,
         [&](const fs::path& in, const fs::path& path) {
             folder(0700)(in);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         true, "is a named pipe (FIFO), not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            continue; // only root can give a file to another user
        }
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", base);
        const fs::path lockFolder = dir / "lock";
        const fs::path lockFile = lockFolder / "hosts-helper.lock";
        c.make(lockFolder, lockFile);
        const HelperRun refused = runHelper(dir, applied, HelperLockPlace{lockFolder});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.errors,
                  quoted(c.onFile ? lockFile : lockFolder) + " " + c.problem +
                      ": the hosts helper takes its lock only where nobody but root can reach "
                      "it; the hosts file was left unchanged. Remove it and try again; the "
                      "helper makes it anew.\n");
        EXPECT_EQ(readFile(dir / "hosts"), base);
    }
}

// A stop signal (Ctrl-Z in the terminal that runs the helper, or one sent to
// it) during the helper's turn stops it only once the lock is released, so a
// stopped helper never keeps the others waiting.
TEST(HelperLockTests, AStopSignalDuringTheTurnArrivesOnceTheLockIsReleased) {
    for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(::strsignal(signal));
        TemporaryDirectory dir;
        const HelperLockPlace lock{dir / "lock", std::chrono::milliseconds(0)};
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A process group of its own, whose parent is outside it: the
            // kernel drops these signals in a group without one.
            ::setpgid(0, 0);
            {
                const HelperLock turn(lock, ::getuid());
                ::raise(signal);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the stop signal never arrived";
        EXPECT_NO_THROW(HelperLock(lock, ::getuid())) << "stopped holding the lock";
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

} // namespace
} // namespace kestrelane::helper
