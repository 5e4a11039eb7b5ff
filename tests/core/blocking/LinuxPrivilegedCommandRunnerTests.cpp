#include "blocking/LinuxPrivilegedCommandRunner.h"
#include "support/Files.h"
#include "testing/StandardOutputCapture.h"
#include "testing/TemporaryDirectory.h"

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

    Fixture() { testing::writeTextFile(source, "127.0.0.1 localhost\n"); }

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
         BlockingError::authorizationCancelled()},
        {"126 without any text", "exit 126", BlockingError::authorizationCancelled()},
        {"cancel in capitals", "echo 'USER CANCELED THE REQUEST' >&2; exit 1",
         BlockingError::authorizationCancelled()},
        {"cancel inside a word", "echo 'operation was cancelled by agent' >&2; exit 3",
         BlockingError::authorizationCancelled()},
        {"not authorized",
         "printf 'Error executing command as another user: Not authorized\\n\\nThis incident "
         "has been reported.\\n' >&2; exit 127",
         BlockingError::writeFailed("Error executing command as another user: Not authorized"
                                    "\n\nThis incident has been reported.")},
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
        LinuxPrivilegedCommandRunner runner(f.helper, f.pkexec, Elevation::pkexec);
        EXPECT_EQ(errorOf([&] { runner.replace(f.source, hostsFile); }), c.expected);
        // pkexec is given the helper's absolute path and nothing else; the text
        // goes on standard input.
        EXPECT_EQ(f.recorded("pkexec.args"), f.pkexec.string() + "\n" + f.helper.string() + "\n");
        EXPECT_EQ(f.recorded("pkexec.stdin"), "127.0.0.1 localhost\n");
    }
}

TEST(LinuxPrivilegedCommandRunnerTests, TheChildsOutputNeverReachesOurs) {
    Fixture f;
    f.script(f.pkexec, "echo 'would corrupt the response line'; echo progress >&2; exit 0");
    LinuxPrivilegedCommandRunner runner(f.helper, f.pkexec, Elevation::pkexec);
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
    LinuxPrivilegedCommandRunner runner(f.helper, f.pkexec, Elevation::pkexec);
    const auto error = errorOf([&] { runner.replace(f.source, hostsFile); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), BlockingError::Kind::writeFailed);
    EXPECT_EQ(f.recorded("pkexec.stdin"), large);
}

TEST(LinuxPrivilegedCommandRunnerTests, StartsTheHelperDirectlyWhenElevationIsNotNeeded) {
    Fixture f;
    fs::create_directories(f.helper.parent_path());
    f.script(f.helper, "env > \"" + (f.dir / "env").string() + "\"; exit 126");
    f.script(f.pkexec, "exit 0");
    LinuxPrivilegedCommandRunner runner(f.helper, f.pkexec, Elevation::direct);
    // 126 is pkexec's dismissal only; from the helper it is a failure.
    EXPECT_EQ(errorOf([&] { runner.replace(f.source, hostsFile); }),
              BlockingError::writeFailed(""));
    EXPECT_EQ(f.recorded("kestrelane-hosts-helper.args"), f.helper.string() + "\n");
    EXPECT_EQ(f.recorded("kestrelane-hosts-helper.stdin"), "127.0.0.1 localhost\n");
    EXPECT_EQ(f.recorded("pkexec.args"), "<not run>");
    // The caller's environment stays behind.
    const std::string environment = f.recorded("env");
    EXPECT_NE(environment.find("PATH=/usr/sbin:/usr/bin:/sbin:/bin\n"), std::string::npos);
    EXPECT_EQ(environment.find("HOME="), std::string::npos);

    // Automatic: direct for root, pkexec for everyone else.
    Fixture automatic;
    fs::create_directories(automatic.helper.parent_path());
    automatic.script(automatic.helper, "exit 0");
    automatic.script(automatic.pkexec, "exit 0");
    LinuxPrivilegedCommandRunner(automatic.helper, automatic.pkexec)
        .replace(automatic.source, hostsFile);
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(automatic.recorded("kestrelane-hosts-helper.args") != "<not run>", root);
    EXPECT_EQ(automatic.recorded("pkexec.args") != "<not run>", !root);
}

TEST(LinuxPrivilegedCommandRunnerTests, RefusesBeforeStartingAnything) {
    Fixture f;
    f.script(f.pkexec, "exit 0");
    LinuxPrivilegedCommandRunner runner(f.helper, f.pkexec, Elevation::pkexec);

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

    LinuxPrivilegedCommandRunner noPkexec(f.helper, f.dir / "no-pkexec", Elevation::pkexec);
    const auto unstartable = errorOf([&] { noPkexec.replace(f.source, hostsFile); });
    ASSERT_TRUE(unstartable.has_value());
    EXPECT_EQ(unstartable->kind(), BlockingError::Kind::writeFailed);
    EXPECT_NE(unstartable->detail().find("no-pkexec"), std::string::npos);

    // Refreshing is part of the replacement: it starts nothing and never fails.
    EXPECT_NO_THROW(noPkexec.refreshDNS());
}

} // namespace
} // namespace kestrelane
