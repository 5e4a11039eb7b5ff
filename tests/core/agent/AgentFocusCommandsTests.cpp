/*
 * Runs the focus commands tasks.start, tasks.resume, tasks.pause, tasks.skip and tasks.complete
 * through the agent service against a seeded state, a FakeBlockingEngine and a reminder scheduler.
 * Blocked tasks start a session as long as their whole estimate; a start whose session cannot be
 * applied is undone, and a session already stored refuses the start. The fake engine records
 * calls, can fail the next call of an operation and runs a duringCall hook, which lets a test save
 * another change mid-command. After each command the tests compare the answer text, the stored
 * state, its audit actions and the recorded engine and scheduler calls. The string helpers build
 * exact compact JSON for commands and answers at given revisions.
 */
#include "core/blocking/BlockingEngine.h"
#include "tests/core/agent/AgentServiceFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kestrelane::testing {
namespace {

using Operation = FakeBlockingEngine::Operation;

// The payload is spliced inside the braces, so command("tasks.pause", 8) gives
// {"version":1,"command":"tasks.pause","expectedRevision":8,"payload":{}}.
std::string command(std::string_view name, std::int64_t revision, std::string_view payload = "") {
    return R"({"version":1,"command":")" + std::string(name) + R"(","expectedRevision":)" +
           std::to_string(revision) + R"(,"payload":{)" + std::string(payload) + "}}";
}

// Payload members naming the task, with any extra members joined after a comma.
std::string taskPayload(const FocusTask& task, std::string_view more = "") {
    return R"("task_id":")" + task.id.text() + "\"" + (more.empty() ? "" : ",") + std::string(more);
}

// An optional revision is placed between ok and version, keeping the sorted key order of the
// service's output.
std::string refusal(std::string_view code, std::string_view message,
                    std::optional<std::int64_t> revision = std::nullopt) {
    return R"({"error":{"code":")" + std::string(code) + R"(","message":")" + std::string(message) +
           R"("},"ok":false,)" +
           (revision ? R"("revision":)" + std::to_string(*revision) + "," : "") + R"("version":1})";
}

std::string succeeded(std::int64_t revision) {
    return R"({"ok":true,"revision":)" + std::to_string(revision) + R"(,"version":1})";
}

const std::string operationFailed =
    refusal("operation_failed", "The command could not be completed.");

// conflict(9, 10) gives result "Expected 9, current 10." with revision 10: the answer always
// carries the current stored revision.
std::string conflict(std::int64_t expected, std::int64_t current) {
    return R"({"error":{"code":"revision_conflict","message":"Refresh and retry."},"ok":false,)"
           R"("result":"Expected )" +
           std::to_string(expected) + ", current " + std::to_string(current) + R"(.","revision":)" +
           std::to_string(current) + R"(,"version":1})";
}

// The group every blocked task points at unless a test replaces its id.
const DomainGroup socialGroup = DomainGroup::socialDistractions();

// Active tasks started, and entered their segment, ten minutes before testNow, so stopping them at
// testNow adds 600 focus seconds; paused tasks started an hour ago and hold 1200 seconds.
FocusTask blockedTask(std::string title, TaskStatus status = TaskStatus::pending,
                      std::optional<std::int64_t> estimate = std::nullopt) {
    FocusTask task = storedTask(std::move(title), status);
    task.blockingGroupID = socialGroup.id;
    task.estimatedMinutes = estimate;
    if (status == TaskStatus::active) {
        task.startedAt = testNow.advanced(-600);
        task.activeSegmentStartedAt = testNow.advanced(-600);
    }
    if (status == TaskStatus::paused) {
        task.startedAt = testNow.advanced(-3600);
        task.accumulatedFocusSeconds = 1200;
    }
    return task;
}

// The same task with its group removed, so commands on it never reach blocking.
FocusTask unblockedTask(std::string title, TaskStatus status = TaskStatus::pending) {
    FocusTask task = blockedTask(std::move(title), status);
    task.blockingGroupID.reset();
    return task;
}

// A session over the seeded group that started ten minutes ago and runs ten more.
BlockSession runningSession(SessionMode mode) {
    return BlockSession{.group = socialGroup,
                        .mode = mode,
                        .startedAt = testNow.advanced(-600),
                        .endsAt = testNow.advanced(600)};
}

// Records a non-fatal test failure and returns null when no task has the id.
const FocusTask* taskWithID(const PersistedState& state, const Uuid& id) {
    for (const FocusTask& task : state.tasks) {
        if (task.id == id) {
            return &task;
        }
    }
    ADD_FAILURE() << "no task " << id.text();
    return nullptr;
}

// Also checks that each audit event was made by the app at testNow, and returns the actions in
// stored order.
std::vector<std::string> auditActions(const PersistedState& state) {
    std::vector<std::string> actions;
    for (const TaskAuditEvent& event : state.auditEvents) {
        EXPECT_EQ(event.source, MutationSource::app) << event.action;
        EXPECT_EQ(event.timestamp, testNow) << event.action;
        actions.push_back(event.action);
    }
    return actions;
}

TEST(AgentFocusCommandsTests, BlockedTasksStartWithASessionAsLongAsTheirWholeEstimate) {
    struct Case {
        std::string command;
        FocusTask task;
        std::string payload;
        // None: no blocking session at all.
        std::optional<double> seconds;
        SessionMode mode = SessionMode::flexible;
        AgentServiceSetup setup = {};
    };
    // Estimates in minutes become session seconds: 0 gives 60, none gives 1500, 30 gives 1800, 90
    // gives 5400 and 1440 gives 86400.
    const FocusTask immediate = blockedTask("Quick", TaskStatus::pending, 0);
    const FocusTask unestimated = blockedTask("Open-ended");
    const FocusTask long_ = blockedTask("Long", TaskStatus::pending, 90);
    const FocusTask day = blockedTask("All day", TaskStatus::pending, 1440);
    const FocusTask half = blockedTask("Half hour", TaskStatus::pending, 30);
    const FocusTask paused = blockedTask("Paused", TaskStatus::paused, 90);
    const FocusTask pausedUnestimated = blockedTask("Paused, no estimate", TaskStatus::paused);
    const FocusTask plain = unblockedTask("Plain");
    const FocusTask plainPaused = unblockedTask("Plain, paused", TaskStatus::paused);
    // A service with neither a focus coordinator nor a blocking engine.
    const AgentServiceSetup bare{.focusCoordinator = false, .blocking = false};
    // Only the exact string strict selects a strict session; "Strict", 1, null and a trailing
    // space all fall back to the flexible default. Resume sends no task_id, as it acts on the
    // paused task.
    const Case cases[] = {
        {"tasks.start", immediate, taskPayload(immediate, R"("mode":"strict")"), 60,
         SessionMode::strict},
        {"tasks.start", unestimated, taskPayload(unestimated), 1500},
        {"tasks.start", long_, taskPayload(long_, R"("mode":"Strict")"), 5400},
        {"tasks.start", long_, taskPayload(long_, R"("mode":1)"), 5400},
        {"tasks.start", day, taskPayload(day, R"("mode":null)"), 86400},
        {"tasks.start", half, taskPayload(half, R"("mode":"flexible")"), 1800},
        // Resuming blocks for the whole estimate again, not for what is left.
        {"tasks.resume", paused, R"("mode":"strict")", 5400, SessionMode::strict},
        {"tasks.resume", pausedUnestimated, R"("mode":"strict ")", 1500},
        // Tasks without a group never read the mode and need no blocking engine.
        {"tasks.start", plain, taskPayload(plain, R"("mode":"strict")"), std::nullopt},
        {"tasks.start", plain, taskPayload(plain), std::nullopt, SessionMode::flexible, bare},
        {"tasks.resume", plainPaused, R"("mode":"strict")", std::nullopt},
        {"tasks.resume", plainPaused, "", std::nullopt, SessionMode::flexible, bare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.task.title + " " + c.payload);
        AgentServiceFixture fixture(c.setup);
        // A second pending task is seeded to show that only the named task starts; success moves
        // revision 8 to 9 in one save.
        fixture.seed(stateWith(8, {storedTask("Other"), c.task}));

        EXPECT_EQ(fixture.run(command(c.command, 8, c.payload)), succeeded(9));

        const PersistedState state = fixture.stored();
        const FocusTask* task = taskWithID(state, c.task.id);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->status, TaskStatus::active);
        EXPECT_EQ(task->activeSegmentStartedAt, testNow);
        EXPECT_EQ(auditActions(state), std::vector<std::string>{"task.start"});
        // Without a session, the fixture's blocking engine was never called.
        if (!c.seconds) {
            EXPECT_FALSE(state.activeSession);
            EXPECT_TRUE(fixture.blocker->calls.empty());
            continue;
        }
        ASSERT_TRUE(state.activeSession);
        EXPECT_EQ(state.activeSession->group, socialGroup);
        EXPECT_EQ(state.activeSession->mode, c.mode);
        EXPECT_EQ(state.activeSession->startedAt, testNow);
        EXPECT_EQ(state.activeSession->endsAt, testNow.advanced(*c.seconds));
        // Which hosts a group blocks is the blocking engine's business.
        EXPECT_EQ(fixture.blocker->callsOf(Operation::apply).size(), 1u);
        EXPECT_TRUE(fixture.blocker->block);
    }
}

// A blocked start or resume whose session cannot start is undone: the task is
// given back exactly as it was, a paused one still paused with its start time
// and focused seconds (before, it came back pending).
TEST(AgentFocusCommandsTests, AFailedBlockedStartGivesTheTaskBackAsItWas) {
    // A copy of the social group under a new id with every rule disabled, so a session over it has
    // no domain to block.
    DomainGroup silent = socialGroup;
    silent.id = Uuid::random();
    silent.name = "Silent";
    for (DomainRule& rule : silent.rules) {
        rule.isEnabled = false;
    }
    struct Cause {
        std::string name;
        std::optional<Uuid> group;
        bool hostsFail = false;
    };
    const Cause causes[] = {
        {"a group without an enabled domain", silent.id},
        {"a hosts file that cannot be updated", socialGroup.id, true},
    };
    for (const Cause& cause : causes) {
        for (const TaskStatus status : {TaskStatus::pending, TaskStatus::paused}) {
            const std::string name = status == TaskStatus::pending ? "tasks.start" : "tasks.resume";
            SCOPED_TRACE(name + " with " + cause.name);
            AgentServiceFixture fixture;
            FocusTask task = blockedTask("Deep work", status, 45);
            task.blockingGroupID = cause.group;
            PersistedState seeded = stateWith(8, {task});
            seeded.groups.push_back(silent);
            fixture.seed(seeded);
            if (cause.hostsFail) {
                // The next apply fails as if the administrator prompt were cancelled.
                fixture.blocker->failNext(Operation::apply,
                                          BlockingError::authorizationCancelled());
            }

            EXPECT_EQ(fixture.run(command(name, 8, taskPayload(task))), operationFailed);

            const PersistedState state = fixture.stored();
            // Two saves, 8 to 9 for the start and 9 to 10 for its cancel, which is why two audit
            // actions appear.
            EXPECT_EQ(state.revision, 10);
            // The task compares equal to the seeded one, status, start time and focused seconds
            // included.
            EXPECT_EQ(state.tasks, std::vector<FocusTask>{task});
            EXPECT_EQ(auditActions(state),
                      (std::vector<std::string>{"task.start", "task.start.cancel"}));
            EXPECT_EQ(state.activeSession, std::nullopt);
            EXPECT_EQ(fixture.blocker->block, std::nullopt);
        }
    }
}

// While a blocking session is stored (started by the app, or left running by a
// pause whose ending of it failed), a blocked start or resume is refused before
// anything changes, and the message says which session runs and until when in
// the protocol's terms. Before, each try started and undid the task (two
// revisions) and answered only "The command could not be completed.".
TEST(AgentFocusCommandsTests, ABlockedStartWhileASessionIsStoredNamesTheSession) {
    // Its end passed one minute before testNow while the session is still stored.
    BlockSession ended = runningSession(SessionMode::flexible);
    ended.endsAt = testNow.advanced(-60);
    struct Case {
        const char* name;
        BlockSession session;
        std::string message; // after "... session <ID>"
    };
    const Case cases[] = {
        {"a flexible session", runningSession(SessionMode::flexible),
         " runs until 2026-03-02T09:40:00Z. Pausing, skipping or completing an active task here "
         "ends it, and so does ending it in Wrenmoor; then try again."},
        {"a strict session", runningSession(SessionMode::strict),
         " runs until 2026-03-02T09:40:00Z and cannot be ended before then. After its end, "
         "pausing, skipping or completing an active task here finishes it, and so does Wrenmoor "
         "when it runs; then try again."},
        {"a session past its end that nothing has finished yet", ended,
         " ended at 2026-03-02T09:29:00Z but has not been finished yet. Pausing, skipping or "
         "completing an active task here finishes it, and so does Wrenmoor when it runs; then "
         "try again."},
    };
    for (const Case& c : cases) {
        for (const TaskStatus status : {TaskStatus::pending, TaskStatus::paused}) {
            const std::string name = status == TaskStatus::pending ? "tasks.start" : "tasks.resume";
            SCOPED_TRACE(name + " while " + c.name);
            AgentServiceFixture fixture;
            const FocusTask task = blockedTask("Deep work", status, 45);
            PersistedState seeded = stateWith(8, {task});
            seeded.activeSession = c.session;
            fixture.seed(seeded);
            const PersistedState before = fixture.stored();
            // The wording depends on whether the stored end time is already past at testNow.
            const std::string lead = c.session.endsAt < testNow
                                         ? "A website blocking session is still active: the "
                                         : "A website blocking session is already active: the ";
            // The message names the session's mode and id, then the case's text about its end.
            const std::string expected =
                refusal("operation_failed", lead + std::string(rawValue(c.session.mode)) +
                                                " session " + c.session.id.text() + c.message);

            // Also with a stale revision: the refusal is decided on the snapshot.
            for (const std::int64_t revision : {8, 5}) {
                // Stale revision 5 gets the same refusal as the current 8, not a revision
                // conflict.
                EXPECT_EQ(fixture.run(command(name, revision, taskPayload(task))), expected);
            }
            EXPECT_EQ(fixture.stored(), before);
            // The blocking engine is never called when the start is refused.
            EXPECT_TRUE(fixture.blocker->calls.empty());
        }
    }
}

TEST(AgentFocusCommandsTests, RefusalsOnTheSnapshotCarryItsRevisionEvenWhenStale) {
    const FocusTask blocked = blockedTask("Deep work");
    FocusTask unknownGroup = blockedTask("Elsewhere");
    unknownGroup.blockingGroupID = Uuid::random();
    const FocusTask pausedBlocked = blockedTask("Paused deep work", TaskStatus::paused);
    FocusTask pausedUnknownGroup = blockedTask("Paused elsewhere", TaskStatus::paused);
    pausedUnknownGroup.blockingGroupID = Uuid::random();
    FocusTask reminded = unblockedTask("Call", TaskStatus::active);
    reminded.reminder = TaskReminder{
        .isEnabled = true, .remindTenMinutesBefore = false, .remindWhenOverdue = false};

    const std::string start = "Start this blocked task through Wrenmoor so protection is applied.";
    const std::string resume =
        "Resume this blocked task through Wrenmoor so protection is applied.";
    // A service without a coordinator, and one without a blocking engine, for blocked tasks that
    // cannot be protected.
    const AgentServiceSetup noCoordinator{.focusCoordinator = false};
    const AgentServiceSetup noBlocking{.blocking = false};
    struct Case {
        std::string name;
        AgentServiceSetup setup;
        FocusTask task;
        std::string input;
        std::string response;
    };
    // These refusals carry the snapshot's revision 8 although the command sent revision 1, so they
    // are decided before the revision is compared. The unknown task and the missing paused task
    // come with the current revision 8 and carry no revision.
    const Case cases[] = {
        {"start without a coordinator", noCoordinator, blocked,
         command("tasks.start", 1, taskPayload(blocked, R"("mode":"strict")")),
         refusal("blocking_requires_app", start, 8)},
        {"start without a blocking engine", noBlocking, blocked,
         command("tasks.start", 1, taskPayload(blocked)),
         refusal("blocking_requires_app", start, 8)},
        {"start of a group the blocking engine does not know",
         {},
         unknownGroup,
         command("tasks.start", 1, taskPayload(unknownGroup)),
         refusal("blocking_requires_app", start, 8)},
        {"resume without a coordinator", noCoordinator, pausedBlocked, command("tasks.resume", 1),
         refusal("blocking_requires_app", resume, 8)},
        {"resume of a group the blocking engine does not know",
         {},
         pausedUnknownGroup,
         command("tasks.resume", 1),
         refusal("blocking_requires_app", resume, 8)},
        {"complete without reminders",
         {},
         reminded,
         command("tasks.complete", 1),
         refusal("reminder_requires_app",
                 "Complete this task in Wrenmoor so its pending reminder is cancelled.", 8)},
        {"start of an unknown task",
         {},
         blocked,
         command("tasks.start", 8, R"("task_id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501")"),
         refusal("invalid_payload", "Task not found.")},
        // Nothing to resume is the focus engine's failure, not a payload error.
        {"resume without a paused task", {}, blocked, command("tasks.resume", 8), operationFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentServiceFixture fixture(c.setup);
        fixture.seed(stateWith(8, {c.task}));
        EXPECT_EQ(fixture.run(c.input), c.response);
        // Nothing is saved for any of these cases.
        EXPECT_EQ(fixture.stored(), stateWith(8, {c.task}));
        EXPECT_TRUE(fixture.blocker->calls.empty());
    }
}

TEST(AgentFocusCommandsTests, PauseSkipAndCompleteGoThroughTheCoordinatorWhenThereIsOne) {
    struct Case {
        bool coordinator;
        SessionMode mode;
        std::string command;
        // None: refused, nothing changed.
        std::optional<TaskStatus> status;
        bool sessionEnded = false;
    };
    // Each case pairs a session mode with a command; status none means the coordinator refuses it
    // and nothing changes.
    const Case cases[] = {
        // A strict session holds the task until its end, but lets it be completed.
        {true, SessionMode::strict, "tasks.pause", std::nullopt},
        {true, SessionMode::strict, "tasks.skip", std::nullopt},
        {true, SessionMode::strict, "tasks.complete", TaskStatus::completed},
        // A flexible session ends with the task's focus.
        {true, SessionMode::flexible, "tasks.pause", TaskStatus::paused, true},
        {true, SessionMode::flexible, "tasks.skip", TaskStatus::pending, true},
        {true, SessionMode::flexible, "tasks.complete", TaskStatus::completed, true},
        // Without a coordinator only the task changes; blocking is not looked at.
        {false, SessionMode::strict, "tasks.pause", TaskStatus::paused},
        {false, SessionMode::strict, "tasks.skip", TaskStatus::pending},
        {false, SessionMode::flexible, "tasks.complete", TaskStatus::completed},
    };
    const std::map<std::string, std::string> actions = {{"tasks.pause", "task.pause"},
                                                        {"tasks.skip", "task.skip"},
                                                        {"tasks.complete", "task.complete"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + (c.mode == SessionMode::strict ? " strict" : " flexible") +
                     (c.coordinator ? "" : " without a coordinator"));
        AgentServiceFixture fixture({.focusCoordinator = c.coordinator});
        const FocusTask active = blockedTask("Deep work", TaskStatus::active, 20);
        // A second waiting task checks that only the active one changes.
        PersistedState seeded = stateWith(8, {storedTask("Waiting"), active});
        seeded.activeSession = runningSession(c.mode);
        fixture.seed(seeded);

        const std::string response = fixture.run(command(c.command, 8));

        const PersistedState state = fixture.stored();
        if (!c.status) {
            EXPECT_EQ(response, operationFailed);
            EXPECT_EQ(state, seeded);
            EXPECT_TRUE(fixture.blocker->calls.empty());
            continue;
        }
        EXPECT_EQ(response, succeeded(9));
        EXPECT_EQ(taskWithID(state, active.id)->status, *c.status);
        // 600 seconds: the active segment began ten minutes before testNow.
        EXPECT_EQ(taskWithID(state, active.id)->accumulatedFocusSeconds, 600);
        EXPECT_EQ(auditActions(state), std::vector<std::string>{actions.at(c.command)});
        // The session is removed, with one remove call, exactly when a flexible session ends with
        // the task's focus; otherwise the stored session and the engine stay as they were.
        EXPECT_EQ(state.activeSession.has_value(), !c.sessionEnded);
        EXPECT_EQ(fixture.blocker->callsOf(Operation::remove).size(), c.sessionEnded ? 1u : 0u);
    }
}

// Another program saves while the command's blocking work runs (the
// administrator prompt open). The answer carries the revision of this
// command's own change, so the agent's next change, sent with it, is a
// revision conflict instead of an act on data the agent never saw. Before, a
// blocked start or resume, and a pause, skip or completion that ended the
// session, answered with the other program's revision, with which the agent's
// next change passed.
TEST(AgentFocusCommandsTests, AnAnswerCarriesItsOwnChangesRevisionWhateverWasSavedMeanwhile) {
    const FocusTask pending = blockedTask("Deep work", TaskStatus::pending, 20);
    const FocusTask paused = blockedTask("Deep work", TaskStatus::paused, 20);
    const FocusTask active = blockedTask("Deep work", TaskStatus::active, 20);
    struct Case {
        std::string input;
        FocusTask task;
        Operation during; // the blocking call while which the other program saves
    };
    const Case cases[] = {
        {command("tasks.start", 8, taskPayload(pending)), pending, Operation::apply},
        {command("tasks.resume", 8), paused, Operation::apply},
        {command("tasks.pause", 8), active, Operation::remove},
        {command("tasks.skip", 8), active, Operation::remove},
        {command("tasks.complete", 8), active, Operation::remove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        AgentServiceFixture fixture;
        PersistedState seeded = stateWith(8, {c.task});
        if (c.task.status == TaskStatus::active) {
            seeded.activeSession = runningSession(SessionMode::flexible);
        }
        fixture.seed(seeded);
        bool saved = false;
        // On the first call of the chosen operation, another source saves a new task expecting
        // revision 9; std::exchange makes this happen only once.
        fixture.blocker->duringCall = [&](Operation operation) {
            if (operation == c.during && !std::exchange(saved, true)) {
                // This save succeeds only because the command has already stored its own change at
                // 9 before the blocking call, so the store moves to 10.
                fixture.store->transact(
                    9, MutationSource::agent, "task.create", std::nullopt, testNow,
                    [](PersistedState& state) { state.tasks.push_back(storedTask("Theirs")); });
            }
        };

        // Seeded at 8, own change at 9, the other save at 10, yet the answer is 9, so the next
        // create sent at 9 conflicts with current 10.
        EXPECT_EQ(fixture.run(c.input), succeeded(9));
        ASSERT_TRUE(saved);
        EXPECT_EQ(fixture.stored().revision, 10);
        EXPECT_EQ(fixture.run(command("tasks.create", 9, R"("title":"Next")")), conflict(9, 10));
    }
}

TEST(AgentFocusCommandsTests, CompleteCancelsTheTasksRemindersWhenItCan) {
    // An active task without a group, carrying the given reminder.
    const auto activeWith = [](std::optional<TaskReminder> reminder) {
        FocusTask task = unblockedTask("Call", TaskStatus::active);
        task.reminder = reminder;
        return task;
    };
    const TaskReminder enabled{
        .isEnabled = true, .remindTenMinutesBefore = true, .remindWhenOverdue = true};
    const TaskReminder disabled{
        .isEnabled = false, .remindTenMinutesBefore = true, .remindWhenOverdue = true};
    struct Case {
        std::string name;
        bool reminders;
        std::vector<FocusTask> tasks;
        std::string response;
        bool cancelled;
    };
    // With reminders, completion cancels the task's reminders even when it has none. Without
    // reminders, tasks whose reminder is disabled or absent still complete, with no scheduler
    // call. With no active task nothing is cancelled.
    const Case cases[] = {
        {"an enabled reminder", true, {activeWith(enabled)}, succeeded(9), true},
        {"no reminder", true, {activeWith(std::nullopt)}, succeeded(9), true},
        {"a disabled reminder without reminders",
         false,
         {activeWith(disabled)},
         succeeded(9),
         false},
        {"no reminder without reminders", false, {activeWith(std::nullopt)}, succeeded(9), false},
        {"no active task", true, {unblockedTask("Later")}, operationFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentServiceFixture fixture({.reminders = c.reminders});
        fixture.seed(stateWith(8, c.tasks));

        EXPECT_EQ(fixture.run(command("tasks.complete", 8)), c.response);

        const PersistedState state = fixture.stored();
        std::vector<std::string> calls;
        if (c.cancelled) {
            // The scheduler records each cancel as the word cancel followed by the task id.
            calls.push_back("cancel " + c.tasks[0].id.text());
            EXPECT_EQ(state.tasks[0].status, TaskStatus::completed);
        }
        EXPECT_EQ(fixture.scheduler->calls, calls);
    }
}

TEST(AgentFocusCommandsTests, TheFocusEnginesRefusalsAreOperationFailed) {
    const FocusTask pending = unblockedTask("Write");
    const FocusTask active = unblockedTask("Read", TaskStatus::active);
    const FocusTask done = unblockedTask("Done", TaskStatus::completed);
    const FocusTask blockedActive = blockedTask("Deep work", TaskStatus::active);
    const FocusTask blockedPending = blockedTask("Blocked");
    struct Case {
        std::string name;
        std::vector<FocusTask> tasks;
        std::string input;
        std::string response;
    };
    // Engine refusals (a second start, an active or completed task, nothing active) are
    // operation_failed. A stale revision on either side of 8 gets a conflict reporting current 8,
    // while the blocked start behind an active task fails before any blocking call.
    const Case cases[] = {
        {"start of the active task",
         {active},
         command("tasks.start", 8, taskPayload(active)),
         operationFailed},
        {"start while another task is active",
         {pending, active},
         command("tasks.start", 8, taskPayload(pending)),
         operationFailed},
        {"start of a completed task",
         {done},
         command("tasks.start", 8, taskPayload(done)),
         operationFailed},
        // The task start fails before any blocking is attempted.
        {"start of a blocked task while another is active",
         {blockedPending, active},
         command("tasks.start", 8, taskPayload(blockedPending, R"("mode":"strict")")),
         operationFailed},
        {"pause without an active task", {pending}, command("tasks.pause", 8), operationFailed},
        {"skip without an active task", {pending}, command("tasks.skip", 8), operationFailed},
        {"complete without an active task",
         {pending, done},
         command("tasks.complete", 8),
         operationFailed},
        {"start with a stale revision",
         {pending},
         command("tasks.start", 5, taskPayload(pending)),
         conflict(5, 8)},
        {"pause with a stale revision", {active}, command("tasks.pause", 9), conflict(9, 8)},
        {"skip with a stale revision", {blockedActive}, command("tasks.skip", 7), conflict(7, 8)},
        {"complete with a stale revision", {active}, command("tasks.complete", 7), conflict(7, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reminders are on so completion is not refused for lacking them and can reach the focus
        // engine.
        AgentServiceFixture fixture({.reminders = true});
        fixture.seed(stateWith(8, c.tasks));
        EXPECT_EQ(fixture.run(c.input), c.response);
        EXPECT_EQ(fixture.stored(), stateWith(8, c.tasks));
        EXPECT_TRUE(fixture.blocker->calls.empty());
        // No reminder is cancelled when the command is refused.
        EXPECT_TRUE(fixture.scheduler->calls.empty());
    }
}

} // namespace
} // namespace kestrelane::testing
