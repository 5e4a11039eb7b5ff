/*
 * Runs PromptBackoffRunner over a real LinuxPrivilegedCommandRunner whose helper and pkexec are
 * shell scripts written into a temporary folder. For each case it checks the BlockingError message
 * and whether the runner then holds back. The case whose pkexec reports a dismissed request must
 * mark the prompt recently dismissed and set quietUntil; the missing-agent case must do neither.
 */
#include "app/PromptBackoffRunner.h"
#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/support/Files.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

// The real runner over a stand-in pkexec in a temporary folder, which only
// exits as told: never a real prompt, and nothing writes /etc/hosts.
TEST(PromptBackoffRunner, OnlyADismissedPromptIsLeftAloneForAWhile) {
    struct Case {
        std::string name;
        std::string pkexec;
        std::string message;
        bool dismissed;
    };
    const Case cases[] = {
        {"the prompt dismissed",
         "echo 'Error executing command as another user: Request dismissed' >&2; exit 126",
         "Administrator approval was cancelled. No changes were made. Error executing command as "
         "another user: Request dismissed",
         true},
        {"no agent to ask",
         "echo 'Error executing command as another user: No authentication agent found.' >&2; "
         "exit 127",
         "Administrator approval is not available on this system. No changes were made. Start a "
         "polkit authentication agent, or run Kestrelane as root, which starts the hosts helper "
         "directly (see the README). Error executing command as another user: No authentication "
         "agent found.",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory dir;
        const fs::path helper = dir / "libexec" / "kestrelane-hosts-helper";
        const fs::path pkexec = dir / "pkexec";
        testing::writeTextFile(helper, "#!/bin/sh\nexit 0\n");
        // The pkexec script reads and discards its standard input, then prints the case's error
        // and exits with the case's code, 126 or 127.
        testing::writeTextFile(pkexec, "#!/bin/sh\ncat > /dev/null\n" + c.pkexec + "\n");
        // Both scripts need the owner's execute bit before the runner can start them.
        fs::permissions(helper, fs::perms::owner_all);
        fs::permissions(pkexec, fs::perms::owner_all);
        testing::writeTextFile(dir / "new", "127.0.0.1 localhost\n");
        // The runner's clock always returns this instant, so the check thirty seconds later is
        // measured from a known point.
        const Instant now = Instant::fromUnixSeconds(1797238800);
        PromptBackoffRunner runner(
            std::make_shared<LinuxPrivilegedCommandRunner>(
                helper, pkexec, LinuxPrivilegedCommandRunner::Elevation::pkexec, ::getuid()),
            [now] { return now; }, 60);
        // Both pkexec scripts exit nonzero, so replace is expected to throw; reaching the next
        // line is itself a failure.
        try {
            runner.replace(dir / "new", "/etc/hosts");
            ADD_FAILURE() << "replaced";
        } catch (const BlockingError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // Thirty seconds on, only the dismissed case is still held back, and quietUntil is set in
        // exactly that case.
        EXPECT_EQ(runner.recentlyDismissed(now.advanced(30)), c.dismissed);
        EXPECT_EQ(runner.quietUntil().has_value(), c.dismissed);
    }
}

} // namespace
} // namespace kestrelane
