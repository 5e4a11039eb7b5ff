// kestrelanectl beside a website blocking session: the tool's own run, in
// this process, on a hosts file of the test's own and with a stand-in for the
// root helper that can fail as a killed helper does (the real program would
// ask the real administrator prompt and write /etc/hosts).

#include "cli/AgentTool.h"
#include "core/agent/AgentResponseEnvelope.h"
#include "core/blocking/BlockingEngine.h"
#include "core/blocking/SessionRules.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/store/LocalStore.h"
#include "core/support/Calendar.h"
#include "tests/cli/AgentToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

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
        if (const auto waiting = std::exchange(beforeNextWrite, nullptr)) {
            waiting(); // while the administrator prompt would be open
        }
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing);
    }
    void refreshDNS() override {}

    bool killed = false;
    int calls = 0;
    // Runs once, at the next write, before the file is written.
    std::function<void()> beforeNextWrite;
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

// Two pending tasks that block the seeded group, "Write" then "Read", stored
// at revision 0.
struct WriteAndRead {
    explicit WriteAndRead(const Bench& bench) {
        PersistedState state = PersistedState::initial();
        write = blockingTask("Write", state);
        read = blockingTask("Read", state);
        state.tasks = {write, read};
        bench.tool.writeState(state);
    }
    FocusTask write;
    FocusTask read;
};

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
    const auto [write, read] = WriteAndRead(bench);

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
                                " runs until 2026-03-02T10:15:00Z. Pausing, skipping or completing "
                                "an active task here ends it, and so does ending it in Wrenmoor; "
                                "then try again.";
    const std::string ended =
        "A website blocking session is still active: the flexible session " + session.id.text() +
        " ended at 2026-03-02T10:15:00Z but has not been finished yet. Pausing, skipping or "
        "completing an active task here finishes it, and so does Wrenmoor when it runs; then try "
        "again.";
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

// Two agents race: A starts a task that blocks websites, and while A's
// administrator prompt is open, B pauses that task (ending its session, whose
// block is not written yet) and starts a plain one. When A's prompt is
// answered, its block is written for a session that no longer exists. Before,
// that block stayed in the hosts file for ever, and A was answered with B's
// revision 9, with which A's next "tasks.complete" completed B's task. Now A
// takes its block out again and is answered with its own revision 7.
TEST(BlockingSessionTests, AStartWhoseSessionAnotherAgentEndsDuringItsPromptLeavesNoBlock) {
    Bench bench;
    PersistedState state = PersistedState::initial();
    const FocusTask write = blockingTask("Write", state);
    const FocusTask plain = FocusTask::create({.title = "Plain", .createdAt = t0.advanced(-60)});
    state.tasks = {write, plain};
    state.revision = 6;
    bench.tool.writeState(state);
    const std::string hostsBefore = readTextFile(bench.hostsFile);

    std::vector<std::string> answersOfB;
    bench.helper->beforeNextWrite = [&] {
        answersOfB.push_back(encodeResponse(bench.run(envelope("tasks.pause", 7), t0.advanced(5))));
        answersOfB.push_back(encodeResponse(
            bench.run(envelope("tasks.start", 8, R"({"task_id":")" + plain.id.text() + "\"}"),
                      t0.advanced(6))));
    };
    const auto answerOfA = bench.run(startOf(write, 6), t0);

    EXPECT_EQ(answersOfB, (std::vector<std::string>{R"({"ok":true,"revision":8,"version":1})",
                                                    R"({"ok":true,"revision":9,"version":1})"}));
    EXPECT_EQ(encodeResponse(answerOfA), R"({"ok":true,"revision":7,"version":1})");
    EXPECT_EQ(readTextFile(bench.hostsFile), hostsBefore);
    const PersistedState after = bench.tool.load();
    EXPECT_EQ(after.activeSession, std::nullopt);
    EXPECT_EQ(after.revision, 9);

    const auto completed = bench.run(envelope("tasks.complete", 7), t0.advanced(10));
    ASSERT_TRUE(completed.error);
    EXPECT_EQ(completed.error->code, "revision_conflict");
    EXPECT_EQ(bench.tool.load(), after);
}

// A start refused because a session is stored says what ends or finishes
// that session, and it is so: here, pausing the active task. Before, a session
// past its end was said to be finished only by Wrenmoor ("open Wrenmoor"),
// though the tool's own pause finished it, and a strict one to allow a start
// after its end, which it did not until something finished it.
TEST(BlockingSessionTests, AStoredSessionsRefusalSaysWhatEndsItAndThatWorks) {
    struct Case {
        const char* name;
        SessionMode mode;
        double triedAfter; // seconds after the start of the session
        std::string said;  // the refusal, after "the <mode> session <ID>"
    };
    const Case cases[] = {
        {"flexible, running", SessionMode::flexible, 600,
         " runs until 2026-03-02T10:15:00Z. Pausing, skipping or completing an active task here "
         "ends it, and so does ending it in Wrenmoor; then try again."},
        {"flexible, past its end", SessionMode::flexible, 45 * 60,
         " ended at 2026-03-02T10:15:00Z but has not been finished yet. Pausing, skipping or "
         "completing an active task here finishes it, and so does Wrenmoor when it runs; then "
         "try again."},
        {"strict, past its end", SessionMode::strict, 50 * 60,
         " ended at 2026-03-02T10:15:00Z but has not been finished yet. Pausing, skipping or "
         "completing an active task here finishes it, and so does Wrenmoor when it runs; then "
         "try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        const auto [write, read] = WriteAndRead(bench);
        const std::string mode = c.mode == SessionMode::strict ? "strict" : "flexible";
        const auto started = bench.run(
            envelope("tasks.start", 0,
                     R"({"task_id":")" + write.id.text() + R"(","mode":")" + mode + "\"}"),
            t0);
        ASSERT_TRUE(started.ok);
        const BlockSession session = *bench.tool.load().activeSession;
        const Instant tried = t0.advanced(c.triedAfter);

        const auto refused = bench.run(startOf(read, 1), tried);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->message,
                  (hasExpired(session, tried) ? "A website blocking session is still active: the "
                                              : "A website blocking session is already active: "
                                                "the ") +
                      mode + " session " + session.id.text() + c.said);

        // As said: pausing the active task ends or finishes the session, and
        // takes its block out; then the start goes through.
        const auto paused = bench.run(envelope("tasks.pause", 1), tried.advanced(1));
        EXPECT_TRUE(paused.ok) << (paused.error ? paused.error->message : "");
        EXPECT_EQ(bench.tool.load().activeSession, std::nullopt);
        EXPECT_FALSE(bench.blocks());
        const auto retried = bench.run(startOf(read, 2), tried.advanced(2));
        EXPECT_TRUE(retried.ok) << (retried.error ? retried.error->message : "");
        EXPECT_TRUE(bench.blocks());
    }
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
