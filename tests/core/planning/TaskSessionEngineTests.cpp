/*
 * Tests the engine that moves stored focus tasks between pending, active, paused and completed
 * through transactions on a task store, and publishes a running task and a suggested next task.
 * Each case builds a fresh Bench: a store in a temporary folder, an engine over it, and an
 * observer that records both published values at every announcement. A case seeds the tasks, keeps
 * a copy of what was stored, runs one operation through run with the revision the seed returned,
 * then checks the error kind or the new tasks, revision, audit event and announcements. Refused
 * operations are shown to save nothing by comparing the stored state with that copy.
 */
#include "core/planning/FocusedTime.h"
#include "core/planning/TaskSessionEngine.h"
#include "tests/core/planning/FocusTesting.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

using testing::berlin;
using testing::berlinTime;
using testing::fixedID;
using testing::plainTask;
using testing::TemporaryDirectory;
using testing::thrownError;
using ErrorKind = TaskSessionError::Kind;

// Planned days for the fixtures: most tasks sit on mar3, and mar4 is the local day of the instant
// used as now in the completion test.
constexpr LocalDay mar3{2026, 3, 3};
constexpr LocalDay mar4{2026, 3, 4};
constexpr LocalDay mar5{2026, 3, 5};
constexpr LocalDay mar6{2026, 3, 6};

// The engine's published values as an observer saw them when told.
struct Announced {
    // Empty when the engine reports no running task.
    std::optional<Uuid> runningTaskID;
    std::optional<Uuid> nextTaskID;
    // Defaulted equality lets a whole list of announcements be checked in one comparison.
    bool operator==(const Announced&) const = default;
};

// A task store on its own temporary folder with an engine over it, seeded by a
// transaction of the user (revision 1).
struct Bench {

    // Writes the tasks from revision 0 as a user mutation at Instant(1) and returns the new
    // revision, which the next operation must pass to avoid a revision conflict.
    std::int64_t seed(std::vector<FocusTask> tasks) {
        return store
            ->transact(0, MutationSource::user, "seed", std::nullopt, Instant(1),
                       [&](PersistedState& state) { state.tasks = std::move(tasks); })
            .revision;
    }
    // Reads the file back through the store rather than the engine, so comparisons see what was
    // actually persisted.
    PersistedState stored() const { return store->store().load(); }
    // Tasks are matched by the id fixedID derives from the prefix; a missing task records a
    // non-fatal failure and yields a default task so the case can go on.
    FocusTask storedTask(const std::string& idPrefix) const {
        for (const FocusTask& task : stored().tasks) {
            if (task.id == fixedID(idPrefix)) {
                return task;
            }
        }
        ADD_FAILURE() << "no task " << idPrefix;
        return {};
    }

    // Member order is initialisation order: the folder before the store, the store before the
    // engine, and announced before the subscription whose callback appends to it; destruction runs
    // in reverse, so observing ends first.
    TemporaryDirectory dir;
    // Shared because the engine is handed the same store that stored() reads.
    std::shared_ptr<TaskStore> store = std::make_shared<TaskStore>(LocalStore(dir / "state.json"));
    // The calendar decides which local day an instant falls on, which the completion test relies
    // on for "today".
    TaskSessionEngine engine{store, berlin(Calendar::monday)};
    std::vector<Announced> announced;
    // The callback reads the engine's published values at the moment it is told; the subscription
    // lives as long as the bench.
    Subscription observing = engine.observe([this] {
        announced.push_back({engine.runningTaskID(), engine.nextTaskID()});
    });
};

// Timestamps are fixed at Instant(10) so expected tasks built by hand compare equal with stored
// ones.
FocusTask task(const std::string& id, std::optional<LocalDay> day, std::int64_t position,
               TaskStatus status = TaskStatus::pending) {
    FocusTask t = plainTask(id);
    t.plannedDay = day;
    t.manualPosition = position;
    t.status = status;
    t.createdAt = t.updatedAt = Instant(10);
    return t;
}

// An active task with a running segment.
FocusTask running(const std::string& id, std::optional<LocalDay> day, std::int64_t position,
                  Instant segmentStart = Instant(1000)) {
    // With the default segment start of 1000 and now at 1030, the running segment is 30 seconds
    // long.
    FocusTask t = task(id, day, position, TaskStatus::active);
    t.startedAt = Instant(500);
    t.activeSegmentStartedAt = segmentStart;
    return t;
}

// One entry per engine operation driven through run; opName labels traces.
enum class Op { start, pause, resume, skip, complete, cancelStart };

const char* opName(Op op) {
    switch (op) {
    case Op::start:
        return "start";
    case Op::pause:
        return "pause";
    case Op::resume:
        return "resume";
    case Op::skip:
        return "skip";
    case Op::complete:
        return "complete";
    case Op::cancelStart:
        return "cancelStart";
    }
    // Reached only for a value outside the enum.
    return "?";
}

// The task `id` as it was before a start from pending, for cancelStart: as
// stored, but pending and never started (a plain task when none is stored).
FocusTask beforeAStart(TaskSessionEngine& engine, const Uuid& id) {
    // A task that is not stored comes back as a default task carrying only the id.
    FocusTask before;
    before.id = id;
    // Reads the engine's snapshot, so the result reflects the latest state the engine knows.
    for (const FocusTask& stored : engine.snapshot().state->tasks) {
        if (stored.id == id) {
            before = stored;
        }
    }
    // Only status and the two start times are reset; every other field, update time included,
    // stays as stored.
    before.status = TaskStatus::pending;
    before.startedAt.reset();
    before.activeSegmentStartedAt.reset();
    return before;
}

// Only start and cancelStart use the id; pause, skip, complete and resume act on whichever task
// the engine finds.
TaskStoreSnapshot run(TaskSessionEngine& engine, Op op, const Uuid& id, Instant now,
                      std::int64_t revision) {
    switch (op) {
    case Op::start:
        return engine.start(id, now, revision);
    case Op::pause:
        return engine.pause(now, revision);
    case Op::resume:
        return engine.resume(now, revision);
    case Op::skip:
        return engine.skip(now, revision);
    case Op::complete:
        return engine.complete(now, revision);
    case Op::cancelStart:
        return engine.cancelStart(beforeAStart(engine, id), now, revision);
    }
    // Unreachable for any listed Op.
    throw std::logic_error("unknown operation");
}

// Crosses six task states with six operations, 36 cases, each on a fresh bench with the subject A
// and a bystander B.
TEST(TaskSessionEngineTests, TransitionsOfEveryStatus) {
    // 30 seconds after the running subject's segment start of 1000.
    constexpr Instant now(1030);
    enum class Subject { pending, running, activeWithoutSegment, paused, completed, archived };
    const auto subject = [](Subject kind) {
        FocusTask t = task("A", mar3, 0);
        // Non-default skip count and focused seconds make each change visible in the expected
        // task.
        t.skipCount = 1;
        t.accumulatedFocusSeconds = 100;
        switch (kind) {
        case Subject::pending:
            break;
        case Subject::running:
            t.status = TaskStatus::active;
            t.activeSegmentStartedAt = Instant(1000);
            break;
        case Subject::activeWithoutSegment:
            t.status = TaskStatus::active;
            break;
        case Subject::paused:
            t.status = TaskStatus::paused;
            break;
        case Subject::completed:
            t.status = TaskStatus::completed;
            t.completedAt = Instant(900);
            break;
        case Subject::archived:
            t.status = TaskStatus::archived;
            t.completedAt = Instant(900);
            break;
        }
        // Every state but pending has been started at 500.
        if (kind != Subject::pending) {
            t.startedAt = Instant(500);
        }
        return t;
    };
    using Change = std::function<void(FocusTask&)>;
    const Change started = [&](FocusTask& t) {
        t.status = TaskStatus::active;
        // A paused task keeps its start time of 500; only a never-started task takes now.
        t.startedAt = t.startedAt.value_or(now);
        t.activeSegmentStartedAt = now;
        t.updatedAt = now;
    };
    const Change paused = [&](FocusTask& t) {
        t.status = TaskStatus::paused;
        // 100 already focused plus the running segment 1030 − 1000 = 30 gives 130.
        t.accumulatedFocusSeconds = 130;
        t.activeSegmentStartedAt.reset();
        t.updatedAt = now;
    };
    // B holds position 3 of the same day, so a skipped task goes to 4.
    const auto skipped = [&](double focused) {
        // focused is copied because the returned change outlives the call; now lives for the whole
        // test.
        return [&, focused](FocusTask& t) {
            t.status = TaskStatus::pending;
            t.accumulatedFocusSeconds = focused;
            t.activeSegmentStartedAt.reset();
            // The subjects start at a skip count of 1.
            t.skipCount = 2;
            t.lastSkippedAt = now;
            t.manualPosition = 4;
            t.updatedAt = now;
        };
    };
    const auto completed = [&](double focused) {
        return [&, focused](FocusTask& t) {
            t.status = TaskStatus::completed;
            t.accumulatedFocusSeconds = focused;
            t.activeSegmentStartedAt.reset();
            t.completedAt = now;
            t.updatedAt = now;
        };
    };
    // Back to the task as it was before (see beforeAStart), its update time
    // included.
    const Change cancelled = [&](FocusTask& t) {
        t.status = TaskStatus::pending;
        t.activeSegmentStartedAt.reset();
        t.startedAt.reset();
    };
    // A case with an error expects a refusal; otherwise the audit action and the change applied to
    // the subject.
    struct Case {
        Subject subject;
        Op op;
        std::optional<ErrorKind> error;
        const char* action = nullptr;
        Change change;
    };
    const auto refused = [](Subject s, Op op, ErrorKind kind) {
        // No action and an empty change, since a refused case only checks the error and the
        // unchanged store.
        return Case{s, op, kind, nullptr, {}};
    };
    const auto done = [](Subject s, Op op, const char* action, Change change) {
        return Case{s, op, std::nullopt, action, std::move(change)};
    };
    const auto noActive = ErrorKind::noActiveTask;
    const auto notFound = ErrorKind::taskNotFound;
    const auto invalid = ErrorKind::invalidState;
    // Start is refused as invalidState on any active, completed or archived task; pause, skip and
    // complete need an active task, and pause also a running segment; resume needs a paused one;
    // cancelStart finds nothing to undo unless the task is active.
    const Case cases[] = {
        done(Subject::pending, Op::start, "task.start", started),
        refused(Subject::pending, Op::pause, noActive),
        refused(Subject::pending, Op::resume, noActive),
        refused(Subject::pending, Op::skip, noActive),
        refused(Subject::pending, Op::complete, noActive),
        refused(Subject::pending, Op::cancelStart, notFound),

        refused(Subject::running, Op::start, invalid),
        done(Subject::running, Op::pause, "task.pause", paused),
        refused(Subject::running, Op::resume, noActive),
        done(Subject::running, Op::skip, "task.skip", skipped(130)),
        done(Subject::running, Op::complete, "task.complete", completed(130)),
        done(Subject::running, Op::cancelStart, "task.start.cancel", cancelled),

        refused(Subject::activeWithoutSegment, Op::start, invalid),
        refused(Subject::activeWithoutSegment, Op::pause, noActive),
        refused(Subject::activeWithoutSegment, Op::resume, noActive),
        done(Subject::activeWithoutSegment, Op::skip, "task.skip", skipped(100)),
        done(Subject::activeWithoutSegment, Op::complete, "task.complete", completed(100)),
        done(Subject::activeWithoutSegment, Op::cancelStart, "task.start.cancel", cancelled),

        done(Subject::paused, Op::start, "task.start", started),
        refused(Subject::paused, Op::pause, noActive),
        done(Subject::paused, Op::resume, "task.start", started),
        refused(Subject::paused, Op::skip, noActive),
        refused(Subject::paused, Op::complete, noActive),
        refused(Subject::paused, Op::cancelStart, notFound),

        refused(Subject::completed, Op::start, invalid),
        refused(Subject::completed, Op::pause, noActive),
        refused(Subject::completed, Op::resume, noActive),
        refused(Subject::completed, Op::skip, noActive),
        refused(Subject::completed, Op::complete, noActive),
        refused(Subject::completed, Op::cancelStart, notFound),

        refused(Subject::archived, Op::start, invalid),
        refused(Subject::archived, Op::pause, noActive),
        refused(Subject::archived, Op::resume, noActive),
        refused(Subject::archived, Op::skip, noActive),
        refused(Subject::archived, Op::complete, noActive),
        refused(Subject::archived, Op::cancelStart, notFound),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("subject ") + std::to_string(static_cast<int>(c.subject)) + " " +
                     opName(c.op));
        // A fresh bench per case keeps one case's writes out of the next.
        Bench bench;
        const FocusTask before = subject(c.subject);
        // B sits on the same day at position 3, so a skipped A lands at 4.
        const FocusTask other = task("B", mar3, 3);
        const std::int64_t revision = bench.seed({before, other});
        const PersistedState stored = bench.stored();

        std::optional<TaskStoreSnapshot> result;
        std::optional<TaskSessionError> error = thrownError<TaskSessionError>(
            [&] { result = run(bench.engine, c.op, before.id, now, revision); });
        if (c.error) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), *c.error);
            EXPECT_EQ(bench.stored(), stored); // nothing saved, no audit event
            continue;
        }
        ASSERT_FALSE(error.has_value()) << error->message();
        ASSERT_TRUE(result.has_value());
        FocusTask expected = before;
        c.change(expected);
        // One successful operation advances the revision by exactly one.
        EXPECT_EQ(result->revision, revision + 1);
        // The returned snapshot is what was persisted.
        EXPECT_EQ(*result->state, bench.stored());
        // Task order is kept and B is left untouched.
        EXPECT_EQ(result->state->tasks, (std::vector<FocusTask>{expected, other}));
        ASSERT_EQ(result->state->auditEvents.size(), stored.auditEvents.size() + 1);
        const TaskAuditEvent& event = result->state->auditEvents.back();
        // Engine writes are recorded as app mutations, unlike the user seed.
        EXPECT_EQ(event.source, MutationSource::app);
        EXPECT_EQ(event.action, c.action);
        EXPECT_EQ(event.taskID, before.id);
        EXPECT_EQ(event.timestamp, now);
    }
}

// Each error kind carries a fixed user-facing message.
TEST(TaskSessionEngineTests, MessagesOfTheErrors) {
    const std::pair<TaskSessionError, const char*> cases[] = {
        {TaskSessionError::taskNotFound(), "The task no longer exists."},
        {TaskSessionError::anotherTaskActive(), "Finish or pause the active task first."},
        {TaskSessionError::noActiveTask(), "No task is currently active."},
        {TaskSessionError::invalidState(), "That action is not available for this task."},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
    }
}

// Starting or resuming is refused while any task is active, whatever the target.
TEST(TaskSessionEngineTests, OnlyOneTaskIsEverActive) {
    struct Case {
        const char* name;
        std::vector<FocusTask> tasks;
        Op op;
        std::string target;
        ErrorKind error;
    };
    const FocusTask a = running("A", mar3, 0);
    const FocusTask b = task("B", mar3, 1);
    const FocusTask c = task("C", mar3, 2, TaskStatus::paused);
    const FocusTask a2 = running("A2", mar3, 3);
    // An unknown target gives anotherTaskActive while A runs but taskNotFound once nothing is
    // active, so the active check comes first; starting A itself is invalidState only while it is
    // the sole active task.
    const Case cases[] = {
        {"pending task while another is active",
         {a, b, c},
         Op::start,
         "B",
         ErrorKind::anotherTaskActive},
        {"unknown task while another is active",
         {a, b, c},
         Op::start,
         "FF",
         ErrorKind::anotherTaskActive},
        {"resume while another is active", {a, b, c}, Op::resume, "", ErrorKind::anotherTaskActive},
        {"the only active task itself", {a, b, c}, Op::start, "A", ErrorKind::invalidState},
        {"unknown task", {b, c}, Op::start, "FF", ErrorKind::taskNotFound},
        {"one of two active tasks", {a, b, a2}, Op::start, "A", ErrorKind::anotherTaskActive},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bench bench;
        const std::int64_t revision = bench.seed(k.tasks);
        const PersistedState stored = bench.stored();
        const auto error = thrownError<TaskSessionError>(
            [&] { run(bench.engine, k.op, fixedID(k.target), Instant(1030), revision); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), k.error);
        EXPECT_EQ(bench.stored(), stored);
    }
}

// With two active tasks, pause, skip and complete act on the first in the stored list and leave
// the second active.
TEST(TaskSessionEngineTests, TwoActiveTasksAreHandledInStoredOrder) {
    for (const Op op : {Op::pause, Op::skip, Op::complete}) {
        SCOPED_TRACE(opName(op));
        Bench bench;
        const std::int64_t revision =
            bench.seed({task("C0", mar3, 0), running("A1", mar3, 1), running("A2", mar3, 2)});
        // A default id, since these operations choose their own task.
        const auto result = run(bench.engine, op, Uuid(), Instant(1030), revision);
        EXPECT_EQ(result.state->auditEvents.back().taskID, fixedID("A1"));
        EXPECT_NE(bench.storedTask("A1").status, TaskStatus::active);
        EXPECT_EQ(bench.storedTask("A2").status, TaskStatus::active);
    }
}

// Without an active task (or, for resume, a paused one) the unlocked read ends
// the operation before the store compares any revision.
TEST(TaskSessionEngineTests, NoActiveTaskWinsOverAStaleRevision) {
    for (const Op op : {Op::pause, Op::skip, Op::complete, Op::resume}) {
        SCOPED_TRACE(opName(op));
        Bench bench;
        const std::int64_t revision =
            bench.seed({task("A", mar3, 0), task("B", mar3, 1, TaskStatus::completed)});
        const PersistedState stored = bench.stored();
        const auto error = thrownError<TaskSessionError>(
            [&] { run(bench.engine, op, Uuid(), Instant(1030), revision - 1); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), ErrorKind::noActiveTask);
        EXPECT_EQ(bench.stored(), stored);
        EXPECT_EQ(bench.stored().revision, revision);
        EXPECT_EQ(bench.engine.runningTaskID(), std::nullopt);
        EXPECT_TRUE(bench.announced.empty());
    }
}

// Once an operation has found its task, a stale revision fails in the store with a conflict naming
// both revisions.
TEST(TaskSessionEngineTests, AStaleRevisionIsAConflictOnceATaskIsFound) {
    struct Case {
        Op op;
        std::vector<FocusTask> tasks;
        std::string target;
        // Pause, skip and complete publish the task they found before their
        // transaction fails; start and cancelStart publish nothing.
        bool publishesTheTaskFound;
    };
    const Case cases[] = {
        {Op::start, {task("A", mar3, 0)}, "A", false},
        {Op::resume, {task("A", mar3, 0, TaskStatus::paused)}, "", false},
        {Op::cancelStart, {running("A", mar3, 0)}, "A", false},
        {Op::pause, {running("A", mar3, 0)}, "", true},
        {Op::skip, {running("A", mar3, 0)}, "", true},
        {Op::complete, {running("A", mar3, 0)}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(opName(c.op));
        Bench bench;
        const std::int64_t revision = bench.seed(c.tasks);
        const PersistedState stored = bench.stored();
        const auto error = thrownError<TaskStoreError>(
            [&] { run(bench.engine, c.op, fixedID(c.target), Instant(1030), revision - 1); });
        // The conflict holds the stale revision passed and the stored one.
        EXPECT_EQ(error, TaskStoreError::revisionConflict(revision - 1, revision));
        EXPECT_EQ(bench.stored(), stored);
        if (c.publishesTheTaskFound) {
            // Announced although the operation failed.
            EXPECT_EQ(bench.announced, (std::vector<Announced>{{fixedID("A"), std::nullopt}}));
        } else {
            EXPECT_TRUE(bench.announced.empty());
        }
        // The failed pause, skip or complete leaves A published as running.
        EXPECT_EQ(bench.engine.runningTaskID(),
                  c.publishesTheTaskFound ? std::optional(fixedID("A")) : std::nullopt);
    }
}

// The running segment counts as focusedSeconds() counts it, and closing it
// keeps exactly that.
TEST(TaskSessionEngineTests, FocusedTimeOfAClosedSegment) {
    // Checks that focusedSeconds and the accumulated seconds stored by pause agree for each case.
    struct Case {
        const char* name;
        double accumulated;
        Instant segmentStart;
        Instant now;
        double expected;
    };
    // Fractions: 0.5 + (1001 − 1000.25) = 1.25; a segment starting at or after now adds nothing
    // rather than a negative amount; the last two cases would overflow the double range and add
    // nothing.
    const Case cases[] = {
        {"whole seconds", 100, Instant(1000), Instant(1030), 130},
        {"fractions", 0.5, Instant(1000.25), Instant(1001), 1.25},
        {"segment exactly now", 100, Instant(1030), Instant(1030), 100},
        {"segment start after now", 100, Instant(2000), Instant(1030), 100},
        // A length or a total beyond the double range would make the task
        // unsaveable; the absurd segment counts nothing instead.
        {"endless segment", 100, Instant(-DBL_MAX), Instant(DBL_MAX), 100},
        {"total beyond the range", DBL_MAX, Instant(0), Instant(DBL_MAX / 2), DBL_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        FocusTask a = running("A", mar3, 0, c.segmentStart);
        a.accumulatedFocusSeconds = c.accumulated;
        EXPECT_EQ(focusedSeconds(a, c.now), c.expected);
        const std::int64_t revision = bench.seed({a});
        const auto result = bench.engine.pause(c.now, revision);
        EXPECT_EQ(result.state->tasks.front().accumulatedFocusSeconds, c.expected);
        EXPECT_EQ(result.state->tasks.front().activeSegmentStartedAt, std::nullopt);
        // What pause returned is what was saved.
        EXPECT_EQ(bench.storedTask("A"), result.state->tasks.front());
    }
}

TEST(TaskSessionEngineTests, SkipMovesTheTaskBehindItsDaysOpenTasks) {
    struct Case {
        const char* name;
        std::vector<FocusTask> tasks; // "A" is the active one
        std::int64_t position;
    };
    // Planned day: mar3's open tasks hold 0, 2 and 4, so A goes to 4 + 1 = 5; the completed D at
    // 9, E on mar4 and unscheduled F do not count; A's own 7 counts and gives 8; alone at 6 gives
    // 7; an unscheduled A goes behind the unscheduled B at 3, to 4, ignoring E.
    const Case cases[] = {
        {"planned day",
         {task("B", mar3, 0), running("A", mar3, 2), task("C", mar3, 4),
          task("D", mar3, 9, TaskStatus::completed), task("E", mar4, 20), task("F", {}, 30)},
         5},
        {"its own position is the largest",
         {task("B", mar3, 0), running("A", mar3, 7), task("C", mar3, 1, TaskStatus::paused)},
         8},
        {"alone on its day", {running("A", mar3, 6), task("E", mar4, 20)}, 7},
        {"unscheduled", {task("B", {}, 3), running("A", {}, 0), task("E", mar3, 10)}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        const std::int64_t revision = bench.seed(c.tasks);
        bench.engine.skip(Instant(1030), revision);
        const FocusTask skipped = bench.storedTask("A");
        // The skipped task returns to pending with one more skip and the skip time.
        EXPECT_EQ(skipped.manualPosition, c.position);
        EXPECT_EQ(skipped.status, TaskStatus::pending);
        EXPECT_EQ(skipped.skipCount, 1);
        EXPECT_EQ(skipped.lastSkippedAt, Instant(1030));
    }
}

// A skip count at INT64_MAX cannot be incremented, so skip is refused as invalidState and the
// store keeps its contents.
TEST(TaskSessionEngineTests, ASkipCountThatCannotGrowSavesNothing) {
    Bench bench;
    FocusTask a = running("A", mar3, 0);
    a.skipCount = INT64_MAX;
    const std::int64_t revision = bench.seed({a});
    const PersistedState stored = bench.stored();
    const auto error =
        thrownError<TaskSessionError>([&] { bench.engine.skip(Instant(1030), revision); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), ErrorKind::invalidState);
    EXPECT_EQ(bench.stored(), stored);
}

// Completing a task suggests an open task of the completed task's day; an unscheduled task counts
// as today, and a task scheduled after now is passed over.
TEST(TaskSessionEngineTests, CompleteSuggestsTheNextTaskOfTheCompletedTasksDay) {
    // Today is 4 March in Berlin; the task scheduled after now is not due.
    const Instant now = berlinTime(2026, 3, 4, 10);
    FocusTask later = task("A5", mar4, 0);
    later.scheduledStart = berlinTime(2026, 3, 4, 10, 0, 1);
    const std::vector<FocusTask> others = {later, task("A6", mar4, 1), task("A7", mar5, 0)};
    struct Case {
        const char* name;
        std::optional<LocalDay> day;
        std::optional<std::string> next;
    };
    const Case cases[] = {
        {"another day than today", mar5, "A7"},
        {"unscheduled: today", std::nullopt, "A6"},
        {"a day without open tasks", mar6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        std::vector<FocusTask> tasks = others;
        // The segment started 60 seconds before now, so completing records 60 focused seconds.
        tasks.push_back(running("A", c.day, 0, now.advanced(-60)));
        const std::int64_t revision = bench.seed(tasks);
        const auto result = bench.engine.complete(now, revision);
        EXPECT_EQ(bench.engine.nextTaskID(),
                  c.next ? std::optional(fixedID(*c.next)) : std::nullopt);
        EXPECT_EQ(bench.engine.runningTaskID(), std::nullopt);
        // A was pushed last, so it is the last task in the result.
        EXPECT_EQ(result.state->tasks.back().accumulatedFocusSeconds, 60);

        // The next start clears the suggestion.
        bench.engine.start(fixedID("A6"), now, result.revision);
        EXPECT_EQ(bench.engine.nextTaskID(), std::nullopt);
    }
}

// Resume takes the first paused task in stored order, C1, though C2 has the lower manual position.
TEST(TaskSessionEngineTests, ResumeStartsTheFirstPausedTaskInStoredOrder) {
    Bench bench;
    FocusTask p1 = task("C1", mar3, 5, TaskStatus::paused);
    p1.startedAt = Instant(500);
    p1.accumulatedFocusSeconds = 40;
    const FocusTask p2 = task("C2", mar3, 0, TaskStatus::paused);
    const std::int64_t revision = bench.seed({task("B", mar3, 0), p1, p2});
    const auto result = bench.engine.resume(Instant(1030), revision);
    const FocusTask resumed = bench.storedTask("C1");
    EXPECT_EQ(resumed.status, TaskStatus::active);
    // The original start time and focused seconds survive; only a new segment begins at now.
    EXPECT_EQ(resumed.startedAt, Instant(500));
    EXPECT_EQ(resumed.activeSegmentStartedAt, Instant(1030));
    EXPECT_EQ(resumed.accumulatedFocusSeconds, 40);
    EXPECT_EQ(bench.storedTask("C2").status, TaskStatus::paused);
    // Resume is recorded with the same action as start.
    EXPECT_EQ(result.state->auditEvents.back().action, "task.start");
    EXPECT_EQ(bench.engine.runningTaskID(), fixedID("C1"));
}

// Undoing a start gives back the task exactly as it was: a paused task stays
// paused with its start time and focused seconds, and the segment the start
// began counts for nothing. Before, it became pending and lost its start time.
TEST(TaskSessionEngineTests, CancelStartGivesBackTheTaskAsItWas) {
    FocusTask paused = task("C0", mar3, 2, TaskStatus::paused);
    paused.startedAt = Instant(500);
    paused.accumulatedFocusSeconds = 40;
    FocusTask skipped = task("C0", mar3, 2);
    skipped.startedAt = Instant(500);
    skipped.skipCount = 1;
    skipped.lastSkippedAt = Instant(700);
    skipped.accumulatedFocusSeconds = 90;
    // A paused task, a pending task that was started and skipped before, and a fresh pending task.
    for (const FocusTask& earlier : {paused, skipped, task("C0", mar3, 2)}) {
        SCOPED_TRACE(std::string(rawValue(earlier.status)) + ", focused " +
                     std::to_string(earlier.accumulatedFocusSeconds));
        Bench bench;
        const std::int64_t revision = bench.seed({earlier, task("B", mar3, 3)});
        // startUndoably returns the task as it was with the snapshot of the start, whose before is
        // then handed to cancelStart.
        const auto start = bench.engine.startUndoably(earlier.id, Instant(1000), revision);
        EXPECT_EQ(start.before, earlier);
        EXPECT_EQ(start.started.revision, revision + 1);
        const auto cancelled =
            bench.engine.cancelStart(start.before, Instant(1030), start.started.revision);
        // Tasks equal the earlier ones in every field; the cancel is its own transaction, two
        // revisions after the seed.
        EXPECT_EQ(cancelled.state->tasks, (std::vector<FocusTask>{earlier, task("B", mar3, 3)}));
        EXPECT_EQ(cancelled.revision, revision + 2);
        EXPECT_EQ(cancelled.state->auditEvents.back().action, "task.start.cancel");
        EXPECT_EQ(cancelled.state->auditEvents.back().timestamp, Instant(1030));
        EXPECT_EQ(bench.engine.runningTaskID(), std::nullopt);
    }
}

// Traces the published values and announcements across recover, a failed pause, skip, complete and
// start on one bench.
TEST(TaskSessionEngineTests, PublishedValuesAndTheirAnnouncements) {
    Bench bench;
    FocusTask idle = running("E0", mar3, 0);
    idle.activeSegmentStartedAt.reset(); // active, but its timer does not run
    const std::int64_t revision = bench.seed({idle, running("E1", mar3, 1), task("B", mar3, 2)});

    // Recovery reports the first active task whose timer runs, and writes nothing.
    bench.engine.recover(Instant(1030));
    EXPECT_EQ(bench.engine.runningTaskID(), fixedID("E1"));
    EXPECT_EQ(bench.announced, (std::vector<Announced>{{fixedID("E1"), std::nullopt}}));
    EXPECT_EQ(bench.stored().revision, revision);

    // Pause acts on the first active task; it announces the task it found even
    // though it fails.
    bench.announced.clear();
    // Pause takes the first active task, E0, and is refused because E0 has no running segment;
    // revision is still current since nothing was written.
    EXPECT_EQ(thrownError<TaskSessionError>([&] { bench.engine.pause(Instant(1030), revision); }),
              TaskSessionError::noActiveTask());
    EXPECT_EQ(bench.engine.runningTaskID(), fixedID("E0"));
    EXPECT_EQ(bench.announced, (std::vector<Announced>{{fixedID("E0"), std::nullopt}}));

    // One announcement per operation, of the values it ends with.
    bench.announced.clear();
    // Skip also acts on E0, the first active task; E1 stays active, yet nothing is published as
    // running afterwards.
    const auto skipped = bench.engine.skip(Instant(1030), revision);
    EXPECT_EQ(bench.engine.runningTaskID(), std::nullopt);
    EXPECT_EQ(bench.announced, (std::vector<Announced>{{std::nullopt, std::nullopt}}));

    bench.announced.clear();
    // E1 is now the only active task, so complete closes it; E0 and B are open on its day.
    const auto completed = bench.engine.complete(Instant(1040), skipped.revision);
    const std::optional<Uuid> next = bench.engine.nextTaskID();
    EXPECT_TRUE(next.has_value());
    EXPECT_EQ(bench.announced, (std::vector<Announced>{{std::nullopt, next}}));
    // Starting B clears the suggestion in the same single announcement.
    const auto started = bench.engine.start(fixedID("B"), Instant(1050), completed.revision);
    EXPECT_EQ(bench.engine.runningTaskID(), fixedID("B"));
    EXPECT_EQ(bench.announced,
              (std::vector<Announced>{{std::nullopt, next}, {fixedID("B"), std::nullopt}}));
    // Skip, complete and start each wrote once after the seed.
    EXPECT_EQ(started.revision, revision + 3);
}

} // namespace
} // namespace kestrelane
