// kestrelanectl beside a website blocking session: the tool's own run, in
// this process, on a hosts file of the test's own and with a stand-in for the
// root helper that can fail as a killed helper does (the real program would
// ask the real administrator prompt and write /etc/hosts).

#include "cli/AgentTool.h"
#include "core/agent/AgentResponseEnvelope.h"
#include "core/blocking/BlockingEngine.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/store/LocalStore.h"
#include "core/support/Calendar.h"
#include "tests/cli/AgentToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

using testing::AgentToolHarness;
using testing::envelope;
using testing::readTextFile;

constexpr Instant t0(794136600); // 2026-03-02T09:30:00Z
constexpr std::string_view blockStart = "# BEGIN KESTRELANE MANAGED BLOCK";

// Copies the new hosts text over the test's hosts file, as the root helper
// writes /etc/hosts; once `killed`, fails the way the runner reports a helper
// that was killed.
class HelperStandIn : public PrivilegedCommandRunning {
public:
    void replace(const fs::path& source, const fs::path& destination) override {
        ++calls;
        if (killed) {
            throw BlockingError::writeFailed("The hosts helper was stopped by signal 9 (Killed).");
        }
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing);
    }
    void refreshDNS() override {}

    bool killed = false;
    int calls = 0;
};

// The tool's runs on one data folder and one hosts file, each at its own time.
struct Bench {
    Bench() { testing::writeTextFile(hostsFile, "127.0.0.1 localhost\n"); }

    AgentResponseEnvelope run(const std::string& input, Instant now) const {
        const AgentToolRun run = runAgentTool(
            input,
            AgentToolSetup{.dataFolder = tool.dataFolder(),
                           .hostsFile = hostsFile,
                           .runner = helper,
                           .calendar = [] { return Calendar::fixed("UTC", Calendar::monday); },
                           .now = now});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(run.diagnostics, "");
        return AgentResponseEnvelope::parse(run.output);
    }
    bool blocks() const { return readTextFile(hostsFile).find(blockStart) != std::string::npos; }

    AgentToolHarness tool;
    fs::path hostsFile = tool.root() / "hosts";
    std::shared_ptr<HelperStandIn> helper = std::make_shared<HelperStandIn>();
};

// A task that blocks the seeded group for its 45-minute estimate.
FocusTask blockingTask(const std::string& title, const PersistedState& state) {
    return FocusTask::create({.title = title,
                              .estimatedMinutes = 45,
                              .blockingGroupID = state.groups.front().id,
                              .createdAt = t0.advanced(-3600)});
}

std::string startOf(const FocusTask& task, std::int64_t revision) {
    return envelope("tasks.start", revision, R"({"task_id":")" + task.id.text() + "\"}");
}

// The helper is killed while the tool pauses a task: the pause is saved, but
// the flexible session it should end stays stored and its block stays in the
// hosts file. Every later start or resume of a blocked task is refused with a
// message that names that session and its end, and changes nothing: the
// paused task stays paused. Before, each answered only "The command could not
// be completed.", after starting and undoing the task, which left the paused
// task pending.
TEST(BlockingSessionTests, AfterAPauseThatCouldNotEndItsSessionAStartNamesThatSession) {
    Bench bench;
    PersistedState state = PersistedState::initial();
    const FocusTask write = blockingTask("Write", state);
    const FocusTask read = blockingTask("Read", state);
    state.tasks = {write, read};
    bench.tool.writeState(state);

    const auto started = bench.run(startOf(write, 0), t0);
    ASSERT_TRUE(started.ok) << (started.error ? started.error->message : "");
    ASSERT_TRUE(bench.blocks());
    const BlockSession session = *bench.tool.load().activeSession;
    EXPECT_EQ(session.endsAt, t0.advanced(45 * 60));

    bench.helper->killed = true;
    const auto paused = bench.run(envelope("tasks.pause", 1), t0.advanced(600));
    ASSERT_TRUE(paused.error);
    EXPECT_EQ(paused.error->code, "operation_failed");
    const PersistedState afterPause = bench.tool.load();
    ASSERT_EQ(afterPause.revision, 2);
    ASSERT_EQ(afterPause.tasks.at(0).status, TaskStatus::paused);
    ASSERT_EQ(afterPause.activeSession, session);
    ASSERT_TRUE(bench.blocks());
    const int helperCalls = bench.helper->calls;

    const std::string running = "A website blocking session is already active: the flexible "
                                "session " +
                                session.id.text() +
                                " runs until 2026-03-02T10:15:00Z. End it in Wrenmoor or wait for "
                                "its end, then try again.";
    const std::string ended =
        "A website blocking session is still active: the flexible session " + session.id.text() +
        " ended at 2026-03-02T10:15:00Z but has not been finished yet. Wrenmoor finishes it when "
        "it runs: open Wrenmoor, then try again.";
    struct Try {
        std::string input;
        Instant now;
        const std::string& message;
    };
    const Try tries[] = {
        {startOf(read, 2), t0.advanced(660), running},
        {startOf(write, 2), t0.advanced(720), running},
        {envelope("tasks.resume", 2), t0.advanced(780), running},
        {startOf(read, 2), t0.advanced(780), running},
        // Past its end, while the app that would finish it is not running.
        {startOf(read, 2), t0.advanced(45 * 60), ended},
        {envelope("tasks.resume", 2), t0.advanced(50 * 60), ended},
    };
    for (const Try& attempt : tries) {
        SCOPED_TRACE(attempt.input);
        const auto answer = bench.run(attempt.input, attempt.now);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->code, "operation_failed");
        EXPECT_EQ(answer.error->message, attempt.message);
        EXPECT_EQ(answer.revision, std::nullopt);
        EXPECT_EQ(bench.tool.load(), afterPause);
    }
    EXPECT_EQ(bench.helper->calls, helperCalls);
    EXPECT_TRUE(bench.blocks());
}

// A resume whose blocking session cannot start (the helper is killed) is
// undone to the task exactly as it was: still paused, with its start time and
// focused seconds. Before, it came back pending with its start time gone.
TEST(BlockingSessionTests, AResumeWhoseBlockingFailsLeavesThePausedTaskAsItWas) {
    Bench bench;
    PersistedState state = PersistedState::initial();
    FocusTask write = blockingTask("Write", state);
    write.status = TaskStatus::paused;
    write.startedAt = t0.advanced(-1800);
    write.accumulatedFocusSeconds = 900;
    write.updatedAt = t0.advanced(-900);
    state.tasks = {write};
    state.revision = 4;
    bench.tool.writeState(state);
    const std::string hostsBefore = readTextFile(bench.hostsFile);
    bench.helper->killed = true;

    for (const std::string& input : {envelope("tasks.resume", 4), startOf(write, 6)}) {
        SCOPED_TRACE(input);
        const auto answer = bench.run(input, t0);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->code, "operation_failed");
        const PersistedState after = bench.tool.load();
        EXPECT_EQ(after.tasks, std::vector<FocusTask>{write});
        EXPECT_EQ(after.activeSession, std::nullopt);
        EXPECT_EQ(after.auditEvents.back().action, "task.start.cancel");
    }
    EXPECT_EQ(bench.tool.load().revision, 8);
    EXPECT_EQ(readTextFile(bench.hostsFile), hostsBefore);
}

} // namespace
} // namespace kestrelane
