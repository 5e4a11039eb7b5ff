// Two real kestrelanectl runs race over one data folder and a hosts file of
// the test's own, the way two agents do: see AgentsRaceDriver.cpp.

#include "core/support/Files.h"
#include "tests/testing/HostsNamespace.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

// Agent A starts a task that blocks websites; while A's helper waits for its
// turn, agent B pauses that task (revision 8), which ends A's session before
// its block is written, and starts a plain task (revision 9). Before, A's
// helper then wrote the block for a session that no longer existed, where it
// stayed, and A was answered with B's revision 9, with which A's next
// "tasks.complete" completed B's task. Now A takes its block out again and is
// answered with its own revision 7, so that its completion is a conflict.
TEST(TwoAgentsRaceTests, AStartWhoseSessionIsEndedWhileItsHelperWaitsLeavesNoBlock) {
    if (const auto reason = testing::hostsNamespaceUnavailable()) {
        GTEST_SKIP() << *reason;
    }
    const std::string realHostsBefore = readFile("/etc/hosts");
    const testing::HostsNamespace stage;
    // Root runs only a helper that nobody but root can change: both programs
    // go into root-owned folders of the copy of /etc, where the tool finds
    // the helper as it does in a build tree (../helper/ beside its folder).
    const fs::path tool = stage.install(KESTRELANECTL_PROGRAM, "kestrelane-e2e-cli");
    stage.install(KESTRELANE_HOSTS_HELPER, "helper");
    const testing::TemporaryDirectory home;
    std::vector<std::string> environment = {
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
        "HOME=" + home.path().string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_STATE_HOME=" + (home / "state").string(),
        "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
        "TZ=UTC",
        "LANG=C.UTF-8",
    };
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }

    const auto result =
        stage.run(KESTRELANE_AGENTS_RACE_DRIVER,
                  {stage.token(), stage.outerNamespace(), tool.string()}, environment);

    EXPECT_TRUE(result.succeeded()) << "exit " << result.exitCode.value_or(-1) << "\n"
                                    << result.standardError;
    EXPECT_EQ(result.standardOutput,
              "A tasks.start exit 0: {\"ok\":true,\"revision\":7,\"version\":1}\n"
              "B tasks.pause exit 0: {\"ok\":true,\"revision\":8,\"version\":1}\n"
              "B tasks.start exit 0: {\"ok\":true,\"revision\":9,\"version\":1}\n"
              "A tasks.complete exit 0: {\"error\":{\"code\":\"revision_conflict\",\"message\":"
              "\"Refresh and retry.\"},\"ok\":false,\"result\":\"Expected 7, current 9.\","
              "\"revision\":9,\"version\":1}\n"
              "stored session: none\n"
              "hosts file: as it was\n");
    EXPECT_EQ(readFile(stage.hostsFile()), stage.originalHosts());
    EXPECT_EQ(readFile("/etc/hosts"), realHostsBefore);
}

} // namespace
} // namespace kestrelane
