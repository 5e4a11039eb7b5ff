/*
 * Tests of runProcess: each test fills a ProcessRequest, usually through the shell helper, runs it
 * and checks the ProcessResult's exit code, terminating signal, timeout flag or captured streams.
 * Some tests rely on /proc, /usr/bin/printf and /usr/bin/env being present, and one takes more
 * than a minute.
 */
#include "core/support/Process.h"
#include "tests/testing/StandardOutputCapture.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace kestrelane {
namespace {

using testing::capturingOurStandardOutput;
using testing::TemporaryDirectory;

// The whole script is one argument after -c, so /bin/sh, not runProcess, reads it as shell syntax.
ProcessRequest shell(std::string script) {
    ProcessRequest request;
    request.program = "/bin/sh";
    request.arguments = {"-c", std::move(script)};
    return request;
}

TEST(ProcessTests, PassesArgumentsVerbatimWithoutAShell) {
    ProcessRequest request;
    request.program = "/usr/bin/printf";
    // The arguments hold shell syntax and an empty string; printf reuses its format for each
    // argument, so every one comes back in brackets, and the final "[]" shows the empty argument
    // was passed rather than dropped.
    request.arguments = {"[%s]\n", "two words", "$HOME; rm -rf x", "'quoted' \"too\"", ""};
    request.standardOutput = ProcessRequest::Output::capture;
    const auto result = runProcess(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "[two words]\n[$HOME; rm -rf x]\n['quoted' \"too\"]\n[]\n");
}

TEST(ProcessTests, ReportsExitStatusSignalAndReplacedEnvironment) {
    struct Case {
        std::string script;
        std::optional<int> exitCode;
        int signal;
    };
    // "kill -TERM $$" makes the shell signal itself, so there is no exit code and the signal is
    // SIGTERM; every other case exits normally with signal 0.
    const Case cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"exit 126", 126, 0},
        {"kill -TERM $$", std::nullopt, SIGTERM},
    };
    for (const auto& c : cases) {
        const auto result = runProcess(shell(c.script));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(result.terminatingSignal, c.signal) << c.script;
        EXPECT_FALSE(result.timedOut);
    }

    ProcessRequest env;
    env.program = "/usr/bin/env";
    // The list replaces the environment rather than adding to it: env prints this one variable and
    // nothing inherited.
    env.environment = std::vector<std::string>{"ONLY=this"};
    env.standardOutput = ProcessRequest::Output::capture;
    EXPECT_EQ(runProcess(env).standardOutput, "ONLY=this\n");
}

TEST(ProcessTests, StartsAChildInASessionOfItsOwnWhenAsked) {
    // Fields 1, 5 and 6 of /proc/<pid>/stat: the process, its group and its session.
    auto request = shell("read -r pid name state parent group session rest < /proc/$$/stat; "
                         "echo $pid $group $session");
    request.standardOutput = ProcessRequest::Output::capture;
    const auto same = runProcess(request).standardOutput;
    // Without newSession, the child's session, the last number printed, is this process's own
    // session.
    EXPECT_EQ(same.substr(same.rfind(' ') + 1), std::to_string(::getsid(0)) + "\n");
    request.newSession = true;
    const auto own = runProcess(request).standardOutput;
    const std::string pid = own.substr(0, own.find(' '));
    // A process that starts a session of its own leads both that session and its process group, so
    // all three numbers equal its pid.
    EXPECT_EQ(own, pid + " " + pid + " " + pid + "\n");
}

TEST(ProcessTests, FeedsLargeInputWhileReadingLargeErrorOutput) {
    // Both directions exceed a pipe's buffer: a runner that wrote all input
    // before reading, or waited before reading, would never return.
    auto request = shell("cat >&2; head -c 300000 /dev/zero | tr '\\0' o >&2");
    request.standardInput.assign(2 * 1024 * 1024, 'i');
    // 2,097,152 bytes echoed by cat plus 300,000 'o's come to 2,397,152 bytes, under this 4 MiB
    // limit, so nothing is cut.
    request.captureLimit = 4 * 1024 * 1024;
    const auto result = runProcess(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, request.standardInput + std::string(300000, 'o'));
}

TEST(ProcessTests, ChildThatIgnoresItsInputDoesNotKillTheCaller) {
    // Writing to a pipe nobody reads raises SIGPIPE, which would end this
    // process if it were not held off.
    auto request = shell("exec 0<&-; echo gone >&2; exit 4");
    // The child closes its input at once, so most of these 4 MiB can never be written; the exit
    // code of 4 must still come back.
    request.standardInput.assign(4 * 1024 * 1024, 'x');
    const auto result = runProcess(request);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.standardError, "gone\n");
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    // A SIGPIPE blocked during the write and left pending would be delivered later, so none may be
    // pending.
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(ProcessTests, DiscardedOutputNeverReachesTheCallersOutput) {
    TemporaryDirectory dir;
    ProcessResult result;
    const auto reached = capturingOurStandardOutput(
        dir, [&] { result = runProcess(shell("echo to-stdout; echo to-stderr >&2")); });
    EXPECT_EQ(reached, "");
    EXPECT_EQ(result.standardError, "to-stderr\n");
    EXPECT_EQ(result.standardOutput, "");
}

TEST(ProcessTests, CapturedOutputIsCutAtTheLimitButReadToTheEnd) {
    auto request = shell("head -c 100000 /dev/zero >&2; exit 5");
    // Only the first 10 of 100,000 bytes are kept, but the rest is still drained, so the child is
    // not blocked on a full pipe and its exit code of 5 arrives.
    request.captureLimit = 10;
    const auto result = runProcess(request);
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.standardError, std::string(10, '\0'));
}

TEST(ProcessTests, KillsAChildThatOutlivesItsTimeLimit) {
    auto request = shell("sleep 30");
    // A 200 ms limit against a 30 s sleep: the child is killed with SIGKILL, timedOut is set and
    // there is no exit code.
    request.timeLimit = std::chrono::milliseconds(200);
    const auto result = runProcess(request);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, std::nullopt);
    EXPECT_EQ(result.terminatingSignal, SIGKILL);
}

// The wait for a child's output goes by in slices of a minute at most; a
// child that said nothing for a whole slice was once killed then, however far
// its limit (an administrator prompt has minutes). This takes over a minute.
TEST(LongProcessTests, AChildSilentForMoreThanAMinuteRunsOnToItsTimeLimit) {
    // 61 seconds of silence is more than one whole slice of a minute, and the five-minute limit is
    // far off, so the child must run to its own exit.
    auto request = shell("sleep 61; exit 3");
    request.timeLimit = std::chrono::minutes(5);
    const auto result = runProcess(request);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 3);
}

TEST(ProcessTests, AProgramThatCannotStartIsASystemError) {
    TemporaryDirectory dir;
    testing::writeTextFile(dir / "not-executable", "#!/bin/sh\n");
    // Either failure may surface as ENOENT or EACCES; FAIL is reached only if runProcess returns
    // instead of throwing.
    for (const auto& program : {dir / "missing", dir / "not-executable"}) {
        ProcessRequest request;
        request.program = program;
        try {
            runProcess(request);
            FAIL() << program;
        } catch (const SystemError& error) {
            // The message must name the program that could not start.
            EXPECT_NE(error.message().find(program.string()), std::string::npos);
            EXPECT_TRUE(error.errorNumber() == ENOENT || error.errorNumber() == EACCES);
        }
    }
}

} // namespace
} // namespace kestrelane
