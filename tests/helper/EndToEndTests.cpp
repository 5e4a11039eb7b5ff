#include "core/support/Files.h"
#include "tests/testing/HostsNamespace.h"
#include "tests/testing/PublishedHostsList.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <iostream>
#include <iterator>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::HostsLayout;

// The real runner and helper, run as root by the driver inside a private mount
// namespace in which a copy of /etc is bound over /etc. Every write lands in
// that copy; the mounts vanish with the namespace, whatever happens inside it,
// and the driver refuses to write unless it sees the copy's marker file and
// token. `lines` are the administrator's lines below the usual ones.
void runScenario(HostsLayout layout, const std::string& lines = {}) {
    const char* const mode = layout == HostsLayout::mounted      ? "in-place"
                             : layout == HostsLayout::linkInCopy ? "link"
                                                                 : "rename";
    if (const auto reason = testing::hostsNamespaceUnavailable(layout)) {
        GTEST_SKIP() << *reason;
    }
    const std::string realHostsBefore = readFile("/etc/hosts");

    const testing::HostsNamespace stage(layout, lines);
    // Root runs only a helper that nobody but root can change, and the build
    // tree may lie below folders that others can write: the driver runs a
    // copy in a root-owned folder chain, as an installed one is.
    const fs::path helper = stage.install(KESTRELANE_HOSTS_HELPER);
    const fs::path backups = stage.scratch("Backups");
    const testing::TemporaryDirectory home;

    const auto result =
        stage.run(KESTRELANE_E2E_DRIVER,
                  {mode, stage.token(), helper.string(), backups.string(), stage.outerNamespace(),
                   "Kestrelane-E2E-Blocked.test"},
                  {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home.path().string()});
    EXPECT_TRUE(result.succeeded()) << "exit " << result.exitCode.value_or(-1) << "\n"
                                    << result.standardOutput << result.standardError;
    EXPECT_EQ(result.standardOutput, std::string("end-to-end ") + mode + ": ok\n");

    // The copy holds the original text again, and each of the two changes
    // left its backup.
    EXPECT_TRUE(readFile(stage.hostsFile()) == stage.originalHosts())
        << "the hosts file did not come back as it was";
    std::error_code error;
    EXPECT_EQ(std::distance(fs::directory_iterator(backups, error), {}), 2);
    EXPECT_EQ(readFile("/etc/hosts"), realHostsBefore);
}

TEST(EndToEndTests, ReplacesACopyOfEtcHostsByRename) {
    runScenario(HostsLayout::inCopy);
}

TEST(EndToEndTests, RewritesABindMountedHostsFileInPlace) {
    runScenario(HostsLayout::mounted);
}

TEST(EndToEndTests, WritesTheFileASymbolicLinkLeadsToAndKeepsTheLink) {
    runScenario(HostsLayout::linkInCopy);
}

// Containers bind-mount /etc/hosts, so the helper rewrites it in place, and a
// helper killed in the middle of that (SIGKILL, an out-of-memory kill) used to
// leave a full copy of the file under a name of its own each time. Here the
// real helper is killed again and again at its first write into a bound
// /etc/hosts beside a published list: at most one recovery copy may lie beside
// the file at any time, and the next change puts the old text back where the
// file was left torn and removes the copies.
TEST(EndToEndTests, HelpersKilledMidRewriteOfAMountedFileLeaveOneRecoveryCopy) {
    if (const auto reason = testing::hostsNamespaceUnavailable(HostsLayout::mounted)) {
        GTEST_SKIP() << *reason;
    }
    const std::string realHostsBefore = readFile("/etc/hosts");
    const testing::HostsNamespace stage(HostsLayout::mounted, testing::publishedHostsList(20'000));
    const fs::path helper = stage.install(KESTRELANE_HOSTS_HELPER);
    const testing::TemporaryDirectory home;
    const auto result =
        stage.run(KESTRELANE_KILL_DRIVER,
                  {stage.token(), helper.string(), stage.scratch("Backups").string(),
                   stage.outerNamespace(), "9"},
                  {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home.path().string()});
    EXPECT_TRUE(result.succeeded()) << "exit " << result.exitCode.value_or(-1) << "\n"
                                    << result.standardOutput << result.standardError;
    EXPECT_TRUE(result.standardOutput.ends_with("the next change settled it: ok\n"))
        << result.standardOutput;
    std::cout << result.standardOutput;
    EXPECT_TRUE(readFile(stage.hostsFile()) == stage.originalHosts())
        << "the hosts file did not come back as it was";
    EXPECT_EQ(readFile("/etc/hosts"), realHostsBefore);
}

// A file one line short of the limit takes a block: the limits hold the
// administrator's lines, and the block has room of its own. With the usual
// three lines, that is 1,999,999 lines.
TEST(EndToEndTests, BlocksBesideAMountedFileOneLineShortOfTheLimit) {
    std::string lines;
    for (int i = 0; i < 1'999'996; ++i) {
        lines += i % 2 == 0 ? "0.0.0.0 a.test\n" : "#\n";
    }
    runScenario(HostsLayout::mounted, lines);
}

// Old hosts files carry comments in Latin-1 and lines ended as each editor
// saved them. Whether the file is replaced or rewritten in place, every byte
// outside the block stays, and the names in the block resolve.
TEST(EndToEndTests, KeepsLatin1LinesAndMixedLineEndsByteForByte) {
    const std::string lines = "# M\xFCller office\r\n10.0.0.1 nas.lan\r\n# \xE9t\xE9\n"
                              "# old Mac line\r192.168.1.9 printer.lan";
    for (const auto layout : {HostsLayout::inCopy, HostsLayout::mounted}) {
        SCOPED_TRACE(layout == HostsLayout::inCopy ? "replaced" : "rewritten in place");
        runScenario(layout, lines);
    }
}

// Published ad-blocking lists run to hundreds of thousands of lines.
TEST(EndToEndTests, BlocksBesideAPublishedListOf150000Lines) {
    runScenario(HostsLayout::inCopy, testing::publishedHostsList(150'000));
}

} // namespace
} // namespace kestrelane
