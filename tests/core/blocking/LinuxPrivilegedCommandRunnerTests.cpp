#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/support/Files.h"
#include "tests/testing/NotRunHere.h"
#include "tests/testing/StandardOutputCapture.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::capturingOurStandardOutput;
using testing::TemporaryDirectory;
using Elevation = LinuxPrivilegedCommandRunner::Elevation;

// These tests never start the real pkexec or the real helper: both are
// stand-in scripts in a temporary folder that only record what they were
// given. The destination must read /etc/hosts, but nothing writes it.
const fs::path hostsFile = "/etc/hosts";

struct Fixture {
    TemporaryDirectory dir;
    fs::path source = dir / "hosts-1.replacement";
    fs::path pkexec = dir / "pkexec";
    fs::path helper = dir / "libexec" / "kestrelane-hosts-helper";

    Fixture() {
        testing::writeTextFile(source, "127.0.0.1 localhost\n");
        script(helper, "exit 0");
    }

    // A runner that accepts helpers of this test's own user (nobody else can
    // change the temporary folder), as it accepts root's.
    LinuxPrivilegedCommandRunner runner(Elevation elevation) const {
        return LinuxPrivilegedCommandRunner(helper, pkexec, elevation, ::getuid());
    }

    // A stand-in program that records its arguments and input, then runs `body`.
    void script(const fs::path& path, const std::string& body) const {
        const std::string record = (dir.path() / path.filename()).string();
        std::string text = "#!/bin/sh\n";
        text += "printf '%s\\n' \"$0\" \"$@\" > '" + record + ".args'\n";
        text += "cat > '" + record + ".stdin'\n";
        text += body + "\n";
        testing::writeTextFile(path, text);
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string recorded(const std::string& name) const {
        return fs::exists(dir / name) ? readFile(dir / name) : std::string("<not run>");
    }
};

template <class Body>
std::optional<BlockingError> errorOf(Body body) {
    try {
        body();
    } catch (const BlockingError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(LinuxPrivilegedCommandRunnerTests, MapsThePkexecOutcome) {
    struct Case {
        std::string name;
        std::string body;
        std::optional<BlockingError> expected;
    };
    const Case cases[] = {
        {"success", "exit 0", std::nullopt},
        {"prompt dismissed",
         "echo 'Error executing command as another user: Request dismissed' >&2; exit 126",
         BlockingError::authorizationCancelled(
             "Error executing command as another user: Request dismissed")},
        {"126 without any text", "exit 126", BlockingError::authorizationCancelled()},
        {"cancel in capitals", "echo 'USER CANCELED THE REQUEST' >&2; exit 1",
         BlockingError::authorizationCancelled()},
        {"cancel inside a word", "echo 'operation was cancelled by agent' >&2; exit 3",
         BlockingError::authorizationCancelled()},
        // The helper never ran: nothing was written, nothing to roll back.
        // Nobody was asked either: approval is not to be had here, which is
        // no cancel.
        {"not authorized, only the first line kept",
         "printf 'Error executing command as another user: Not authorized\\n\\nThis incident "
         "has been reported.\\n' >&2; exit 127",
         BlockingError::authorizationUnavailable(
             "Error executing command as another user: Not authorized")},
        {"no authority to ask",
         "printf '\\n  Error getting authority: Error initializing authority: Could not "
         "connect: No such file or directory\\n' >&2; exit 127",
         BlockingError::authorizationUnavailable("Error getting authority: Error initializing "
                                                 "authority: Could not connect: No such file or "
                                                 "directory")},
        {"no authentication agent",
         "echo 'Error executing command as another user: No authentication agent found.' >&2; "
         "exit 127",
         BlockingError::authorizationUnavailable(
             "Error executing command as another user: No authentication agent found.")},
        {"127 without any text", "exit 127", BlockingError::authorizationUnavailable()},
        {"helper refusal is trimmed", "printf '  \\n\\tThe new text is refused.\\n\\n' >&2; exit 1",
         BlockingError::writeFailed("The new text is refused.")},
        {"failure without text", "exit 1", BlockingError::writeFailed("")},
        {"error text that is not UTF-8", "printf 'bad \\377\\376 bytes' >&2; exit 1",
         BlockingError::writeFailed("")},
        {"killed", "kill -KILL $$",
         BlockingError::writeFailed("The hosts helper was stopped by signal 9 (Killed).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.script(f.pkexec, c.body);
        auto runner = f.runner(Elevation::pkexec);
        EXPECT_EQ(errorOf([&] { runner.replace(f.source, hostsFile); }), c.expected);
        // pkexec is given the helper's absolute path and nothing else; the text
        // goes on standard input.
        EXPECT_EQ(f.recorded("pkexec.args"), f.pkexec.string() + "\n" + f.helper.string() + "\n");
        EXPECT_EQ(f.recorded("pkexec.stdin"), "127.0.0.1 localhost\n");
    }
}

// What the status line and the alert say when pkexec could not ask: not that
// approval was cancelled, but that it cannot be had here and what to do.
TEST(LinuxPrivilegedCommandRunnerTests, ApprovalThatCannotBeAskedForSaysSoAndWhatToDo) {
    Fixture f;
    f.script(f.pkexec, "printf 'Error getting authority: Error initializing authority: Could not "
                       "connect: No such file or directory\\n' >&2; exit 127");
    auto runner = f.runner(Elevation::pkexec);
    const auto error = errorOf([&] { runner.replace(f.source, hostsFile); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(),
              "Administrator approval is not available on this system. No changes were made. "
              "Start a polkit authentication agent, or run Kestrelane as root, which starts the "
              "hosts helper directly (see the README). Error getting authority: Error "
              "initializing authority: Could not connect: No such file or directory");
    EXPECT_EQ(BlockingError::authorizationCancelled().message(),
              "Administrator approval was cancelled. No changes were made.");
}

TEST(LinuxPrivilegedCommandRunnerTests, TheChildsOutputNeverReachesOurs) {
    Fixture f;
    f.script(f.pkexec, "echo 'would corrupt the response line'; echo progress >&2; exit 0");
    auto runner = f.runner(Elevation::pkexec);
    const auto reached =
        capturingOurStandardOutput(f.dir, [&] { runner.replace(f.source, hostsFile); });
    EXPECT_EQ(reached, "");
}

TEST(LinuxPrivilegedCommandRunnerTests, LargeTextAndLargeErrorOutputDoNotDeadlock) {
    Fixture f;
    std::string large;
    for (int i = 0; large.size() < 3 * 1024 * 1024; ++i) {
        large += "127.0.0.1 host" + std::to_string(i) + ".example\n";
    }
    testing::writeTextFile(f.source, large);
    // The stand-in fills its error pipe before it reads any input.
    testing::writeTextFile(f.pkexec,
                           "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' e >&2\ncat > \"" +
                               (f.dir / "pkexec.stdin").string() + "\"\nexit 1\n");
    fs::permissions(f.pkexec, fs::perms::owner_all);
    auto runner = f.runner(Elevation::pkexec);
    const auto error = errorOf([&] { runner.replace(f.source, hostsFile); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), BlockingError::Kind::writeFailed);
    EXPECT_EQ(f.recorded("pkexec.stdin"), large);
}

TEST(LinuxPrivilegedCommandRunnerTests, StartsTheHelperDirectlyWhenElevationIsNotNeeded) {
    Fixture f;
    f.script(f.helper, "exit 126");
    f.script(f.pkexec, "exit 0");
    auto runner = f.runner(Elevation::direct);
    // 126 is pkexec's dismissal only; from the helper it is a failure.
    EXPECT_EQ(errorOf([&] { runner.replace(f.source, hostsFile); }),
              BlockingError::writeFailed(""));
    EXPECT_EQ(f.recorded("kestrelane-hosts-helper.args"), f.helper.string() + "\n");
    EXPECT_EQ(f.recorded("kestrelane-hosts-helper.stdin"), "127.0.0.1 localhost\n");
    EXPECT_EQ(f.recorded("pkexec.args"), "<not run>");

    // Automatic: direct for root, pkexec for everyone else.
    Fixture automatic;
    automatic.script(automatic.pkexec, "exit 0");
    automatic.runner(Elevation::automatic).replace(automatic.source, hostsFile);
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(automatic.recorded("kestrelane-hosts-helper.args") != "<not run>", root);
    EXPECT_EQ(automatic.recorded("pkexec.args") != "<not run>", !root);

    // Whether approval is asked for (what the app tells the user) is whether
    // pkexec runs.
    EXPECT_FALSE(f.runner(Elevation::direct).asksForApproval());
    EXPECT_TRUE(f.runner(Elevation::pkexec).asksForApproval());
    EXPECT_EQ(f.runner(Elevation::automatic).asksForApproval(), !root);
}

// A program never waits without end for the helper: a prompt left open, or a
// helper started directly that hangs, ends at the runner's limit, and the
// error says which and how long was waited. Only an unanswered prompt means
// that nothing ran; a helper stopped mid-way failed.
TEST(LinuxPrivilegedCommandRunnerTests, AChildPastItsTimeLimitIsStoppedAndTheErrorSaysWhy) {
    struct Case {
        Elevation elevation;
        BlockingError expected;
    };
    const Case cases[] = {
        {Elevation::pkexec,
         BlockingError::authorizationCancelled(
             "The administrator prompt was not answered within 200 milliseconds.")},
        {Elevation::direct, BlockingError::writeFailed("The hosts helper did not finish within "
                                                       "200 milliseconds and was stopped.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elevation == Elevation::pkexec ? "pkexec" : "direct");
        Fixture f;
        // Each limit applies to its own way of running the helper only.
        const HelperTimeLimits limits =
            c.elevation == Elevation::pkexec
                ? HelperTimeLimits{std::chrono::milliseconds(200), std::chrono::minutes(5)}
                : HelperTimeLimits{std::chrono::minutes(5), std::chrono::milliseconds(200)};
        f.script(c.elevation == Elevation::pkexec ? f.pkexec : f.helper, "exec sleep 600");
        LinuxPrivilegedCommandRunner runner(f.helper, f.pkexec, c.elevation, ::getuid(), limits);
        EXPECT_EQ(errorOf([&] { runner.replace(f.source, hostsFile); }), c.expected);
    }
}

TEST(LinuxPrivilegedCommandRunnerTests, GivesTheChildAFixedEnvironmentAndASessionOfItsOwn) {
    for (const auto elevation : {Elevation::pkexec, Elevation::direct}) {
        SCOPED_TRACE(elevation == Elevation::pkexec ? "pkexec" : "direct");
        Fixture f;
        const std::string env = (f.dir / "env").string();
        const std::string session = (f.dir / "session").string();
        // Fields 1, 5 and 6 of /proc/<pid>/stat: the process, its group and its session.
        const std::string body = "env | grep -v '^PWD=' > '" + env +
                                 "'; read -r pid name state parent group session rest "
                                 "< /proc/$$/stat; echo \"$pid $group $session\" > '" +
                                 session + "'";
        f.script(elevation == Elevation::pkexec ? f.pkexec : f.helper, body);
        f.runner(elevation).replace(f.source, hostsFile);
        // Nothing of ours (HOME, XDG_*, LD_*, ...) reaches the child.
        EXPECT_EQ(f.recorded("env"), "PATH=/usr/sbin:/usr/bin:/sbin:/bin\nLC_ALL=C\n");
        // A Ctrl-C in our terminal reaches our process group, not the child.
        const std::string ids = f.recorded("session");
        const std::string pid = ids.substr(0, ids.find(' '));
        EXPECT_EQ(ids, pid + " " + pid + " " + pid + "\n");
    }
}

// Root runs only a helper that nobody but root can change: each chain here
// that someone else could change is refused before anything starts.
TEST(LinuxPrivilegedCommandRunnerTests, RunsOnlyAHelperThatNobodyButRootCanChange) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded,
                                            "to give files to root and to other users");
    }
    constexpr uid_t nobody = 65534;
    struct Case {
        std::string name;
        unsigned folderMode;
        uid_t folderOwner;
        unsigned helperMode;
        uid_t helperOwner;
        bool accepted;
    };
    const Case cases[] = {
        {"root-owned chain", 0755, 0, 0755, 0, true},
        {"helper owned by another user", 0755, 0, 0755, nobody, false},
        {"folder owned by another user", 0755, nobody, 0755, 0, false},
        {"helper writable by its group", 0755, 0, 0775, 0, false},
        {"helper writable by others", 0755, 0, 0757, 0, false},
        {"folder writable by its group", 0775, 0, 0755, 0, false},
        {"folder writable by others", 0757, 0, 0755, 0, false},
        {"sticky root folder, root helper", 01777, 0, 0755, 0, true},
        {"sticky root folder, another user's helper", 01777, 0, 0755, nobody, false},
        {"sticky folder of another user", 01777, nobody, 0755, 0, false},
    };
    for (const auto elevation : {Elevation::pkexec, Elevation::direct}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + (elevation == Elevation::pkexec ? ", pkexec" : ", direct"));
            Fixture f;
            f.script(f.pkexec, "exit 0");
            fs::path folder = f.helper.parent_path();
            ASSERT_EQ(::chmod(f.helper.c_str(), c.helperMode), 0);
            ASSERT_EQ(::chown(f.helper.c_str(), c.helperOwner, 0), 0);
            ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
            ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, 0), 0);
            LinuxPrivilegedCommandRunner runner(f.helper, f.pkexec, elevation);
            const auto error = errorOf([&] { runner.replace(f.source, hostsFile); });
            const auto ready = errorOf([&] { runner.checkReady(); });
            EXPECT_EQ(ready, error);
            const bool started = f.recorded("pkexec.args") != "<not run>" ||
                                 f.recorded("kestrelane-hosts-helper.args") != "<not run>";
            EXPECT_EQ(started, c.accepted);
            if (c.accepted) {
                EXPECT_EQ(error, std::nullopt);
                continue;
            }
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), BlockingError::Kind::writeFailed);
            EXPECT_TRUE(error->detail().starts_with("Install the hosts helper first with "
                                                    "scripts/run or \"sudo cmake --install "
                                                    "build/release\" (\""))
                << error->detail();
        }
    }
}

// Symbolic links are resolved first: what is checked is what runs.
TEST(LinuxPrivilegedCommandRunnerTests, ChecksAndRunsTheHelperALinkLeadsTo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded,
                                            "to give files to root");
    }
    Fixture f;
    f.script(f.pkexec, "exit 0");
    fs::permissions(f.helper.parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
    const fs::path open = f.dir / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);

    // A link in a folder anyone may write, to a protected helper: the
    // protected helper itself is what runs.
    fs::create_symlink(f.helper, open / "link");
    LinuxPrivilegedCommandRunner viaLink(open / "link", f.pkexec, Elevation::pkexec);
    viaLink.replace(f.source, hostsFile);
    EXPECT_EQ(f.recorded("pkexec.args"), f.pkexec.string() + "\n" + f.helper.string() + "\n");

    // A protected link to a helper anyone may replace: refused.
    fs::remove(f.dir / "pkexec.args");
    fs::copy_file(f.helper, open / "helper");
    fs::create_symlink(open / "helper", f.helper.parent_path() / "link");
    LinuxPrivilegedCommandRunner toOpen(f.helper.parent_path() / "link", f.pkexec,
                                        Elevation::pkexec);
    const auto error = errorOf([&] { toOpen.replace(f.source, hostsFile); });
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->detail().find("\"" + open.string() + "\" can be changed by group or others"),
              std::string::npos)
        << error->detail();
    EXPECT_EQ(f.recorded("pkexec.args"), "<not run>");
}

TEST(LinuxPrivilegedCommandRunnerTests, RefusesBeforeStartingAnything) {
    Fixture f;
    f.script(f.pkexec, "exit 0");
    auto runner = f.runner(Elevation::pkexec);

    const auto other = errorOf([&] { runner.replace(f.source, f.dir / "hosts"); });
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->kind(), BlockingError::Kind::writeFailed);
    EXPECT_EQ(other->message(), "Could not update the hosts file: Only /etc/hosts can be "
                                "replaced, not \"" +
                                    (f.dir / "hosts").string() + "\".");
    const auto missing = errorOf([&] { runner.replace(f.dir / "missing", hostsFile); });
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->kind(), BlockingError::Kind::writeFailed);
    EXPECT_NE(missing->message().find("missing"), std::string::npos);
    EXPECT_EQ(f.recorded("pkexec.args"), "<not run>");

    // A helper that is not there says how to install it.
    const fs::path absent = f.dir / "libexec" / "absent";
    for (const auto elevation : {Elevation::pkexec, Elevation::direct}) {
        LinuxPrivilegedCommandRunner notInstalled(absent, f.pkexec, elevation, ::getuid());
        EXPECT_EQ(errorOf([&] { notInstalled.replace(f.source, hostsFile); }),
                  BlockingError::writeFailed("Install the hosts helper first with scripts/run or "
                                             "\"sudo cmake --install build/release\" (\"" +
                                             absent.string() + "\": No such file or directory)."));
    }
    EXPECT_EQ(f.recorded("pkexec.args"), "<not run>");

    LinuxPrivilegedCommandRunner noPkexec(f.helper, f.dir / "no-pkexec", Elevation::pkexec,
                                          ::getuid());
    // Without pkexec nothing can ask for approval.
    const auto unstartable = errorOf([&] { noPkexec.replace(f.source, hostsFile); });
    ASSERT_TRUE(unstartable.has_value());
    EXPECT_EQ(unstartable->kind(), BlockingError::Kind::authorizationUnavailable);
    EXPECT_NE(unstartable->detail().find("no-pkexec"), std::string::npos);

    // Refreshing is part of the replacement: it starts nothing and never fails.
    EXPECT_NO_THROW(noPkexec.refreshDNS());
}

} // namespace
} // namespace kestrelane
