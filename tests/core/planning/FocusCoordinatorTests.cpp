/*
 * Tests FocusCoordinator, which ties a TaskSessionEngine saving task changes through TaskStore to
 * a SessionEngine applying blocks through a fake backend. Each test builds a Rig over a temporary
 * state file, seeds tasks at a revision, and drives start, startTask, pause, skip, complete and
 * recover. It then checks the stored file, the fake's recorded calls, lastError and observer
 * announcements. A blocking failure during start is undone with a task.start.cancel event, while a
 * failure to end a session keeps the saved task change. Each change returns its own snapshot
 * beside the latest one, so another writer's save in between stays visible.
 */
#include "core/blocking/DomainRules.h"
#include "core/blocking/SessionError.h"
#include "core/planning/FocusCoordinator.h"
#include "tests/core/blocking/FakeBlockingEngine.h"
#include "tests/core/planning/FocusTesting.h"
#include "tests/testing/Failure.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

using testing::failure;
using testing::FakeBlockingEngine;
using testing::fixedID;
using testing::plainTask;
using testing::TemporaryDirectory;
using Op = FakeBlockingEngine::Operation;

// The session start used throughout; durations and offsets are in seconds, as
// t0.advanced(tenMinutes) shows.
constexpr Instant t0(800'000'000);
constexpr double tenMinutes = 600;
// The refusal expected when a strict session blocks pause or skip before its end.
const std::string strictMessage = SessionError::strictSessionLocked().message();

// Shares its ID with task()'s default group. Only its first rule is enabled, so starting with it
// should block news.com alone.
DomainGroup workGroup() {
    return {fixedID("60"),
            "Work",
            {{fixedID("61"), "news.com", true}, {fixedID("62"), "video.com", false}},
            true};
}

// Created and updated times are pinned to Instant(10), so stored tasks compare equal to the ones
// built here.
FocusTask task(const std::string& id, TaskStatus status = TaskStatus::pending,
               std::optional<Uuid> group = fixedID("60")) {
    FocusTask t = plainTask(id);
    t.status = status;
    t.blockingGroupID = group;
    t.createdAt = t.updatedAt = Instant(10);
    return t;
}

// Both engines over one state file on a temporary folder, a fake blocking
// backend, and the coordinator over them.
struct Rig {
    // Replaces every task at the current revision as a user change with action "seed", and returns
    // the new revision the tests count from.
    std::int64_t seed(std::vector<FocusTask> list) {
        return store
            ->transact(store->snapshot().revision, MutationSource::user, "seed", std::nullopt,
                       Instant(1), [&](PersistedState& state) { state.tasks = std::move(list); })
            .revision;
    }
    // A change of the tasks by the other program.
    std::int64_t otherWriter() {
        // Adds one revision with an agent "task.update" that edits the last task's notes, so the
        // task list must not be empty. Tests hook it into the fake's duringCall so it lands inside
        // a coordinator call.
        return store
            ->transact(store->snapshot().revision, MutationSource::agent, "task.update",
                       std::nullopt, Instant(2),
                       [](PersistedState& state) { state.tasks.back().notes = "edited"; })
            .revision;
    }
    // Reads the file anew through the LocalStore instead of using the store's snapshot.
    PersistedState stored() const { return local.load(); }
    // A missing task records a non-fatal failure and returns a default task, so the test goes on.
    FocusTask storedTask(const std::string& id) const {
        for (const FocusTask& t : stored().tasks) {
            if (t.id == fixedID(id)) {
                return t;
            }
        }
        ADD_FAILURE() << "no task " << id;
        return {};
    }
    // Audit actions in stored order, which show which writes happened.
    std::vector<std::string> actions() const {
        std::vector<std::string> result;
        for (const TaskAuditEvent& event : stored().auditEvents) {
            result.push_back(event.action);
        }
        return result;
    }

    // Members are built in declaration order: the folder before the path inside it, the store
    // before both engines, the engines before the coordinator, and the coordinator before its
    // observer. Reordering them would use members not yet constructed.
    TemporaryDirectory dir;
    // TaskStore and SessionEngine take this same LocalStore, so tasks and the session are saved in
    // one file.
    LocalStore local{dir / "Kestrelane" / "state.json"};
    std::shared_ptr<TaskStore> store = std::make_shared<TaskStore>(local);
    std::shared_ptr<FakeBlockingEngine> blocker = std::make_shared<FakeBlockingEngine>();
    std::shared_ptr<TaskSessionEngine> tasks =
        std::make_shared<TaskSessionEngine>(store, Calendar::gregorianUTC());
    std::shared_ptr<SessionEngine> sessions = std::make_shared<SessionEngine>(local, blocker);
    FocusCoordinator coordinator{tasks, sessions};
    // Counts every coordinator announcement from construction on.
    int announcements = 0;
    Subscription observing = coordinator.observe([this] { ++announcements; });
};

TEST(FocusCoordinatorTests, StartWithAGroupStartsItsBlockingSession) {
    Rig rig;
    const std::int64_t revision = rig.seed({task("A")});
    const FocusChange started = rig.coordinator.start(fixedID("A"), workGroup(), tenMinutes,
                                                      SessionMode::strict, t0, revision);
    // Only one revision is added, although the stored state now holds both the active task and the
    // session.
    EXPECT_EQ(started.own.revision, revision + 1);
    EXPECT_EQ(started.latest.revision, revision + 1);
    const TaskStoreSnapshot& result = started.latest;
    ASSERT_TRUE(result.state->activeSession.has_value()); // the fresh snapshot
    EXPECT_EQ(result.state->activeSession->group, workGroup());
    EXPECT_EQ(result.state->activeSession->endsAt, t0.advanced(tenMinutes));
    EXPECT_EQ(result.state->activeSession->mode, SessionMode::strict);
    EXPECT_EQ(*result.state, rig.stored());
    // The hosts expanded from the one enabled domain; the disabled video.com is left out.
    EXPECT_EQ(rig.blocker->block, DomainRules::expandedHosts({"news.com"}));
    EXPECT_EQ(rig.storedTask("A").status, TaskStatus::active);
    EXPECT_EQ(rig.sessions->activeSession(), result.state->activeSession);
    EXPECT_EQ(rig.coordinator.lastError(), std::nullopt);
    // The task engine now tracks A as its running task.
    EXPECT_EQ(rig.tasks->runningTaskID(), fixedID("A"));
}

// Both programs start a task through startTask: its own group, as the session
// engine holds it, for as long as its estimate asks.
TEST(FocusCoordinatorTests, StartTaskBlocksTheTasksGroupForItsEstimate) {
    Rig rig;
    // startTask finds the group by the task's blockingGroupID among the groups the session engine
    // holds.
    rig.sessions->replaceGroups({DomainGroup::socialDistractions(), workGroup()});
    FocusTask a = task("A");
    a.estimatedMinutes = 45;
    const std::int64_t revision = rig.seed({a});
    EXPECT_EQ(rig.coordinator.blockingGroupOf(a), workGroup());
    const TaskStoreSnapshot result =
        rig.coordinator.startTask(a, SessionMode::flexible, t0, revision).latest;
    ASSERT_TRUE(result.state->activeSession.has_value());
    EXPECT_EQ(result.state->activeSession->group, workGroup());
    // 45 estimated minutes become a 2700-second session.
    EXPECT_EQ(result.state->activeSession->endsAt, t0.advanced(45 * 60));
    EXPECT_EQ(result.state->activeSession->mode, SessionMode::flexible);
    EXPECT_EQ(rig.storedTask("A").status, TaskStatus::active);
}

TEST(FocusCoordinatorTests, StartTaskWithoutAHeldGroupStartsWithoutBlocking) {
    // Runs once with no group and once with an ID that none of the held groups has.
    for (const std::optional<Uuid>& group : {std::optional<Uuid>(), std::optional(fixedID("99"))}) {
        SCOPED_TRACE(group ? "a group the engine does not hold" : "no group");
        Rig rig;
        const FocusTask a = task("A", TaskStatus::pending, group);
        const std::int64_t revision = rig.seed({a});
        EXPECT_EQ(rig.coordinator.blockingGroupOf(a), std::nullopt);
        const FocusChange result = rig.coordinator.startTask(a, SessionMode::strict, t0, revision);
        EXPECT_FALSE(result.latest.state->activeSession.has_value());
        // With no session written, own and latest match and the blocker is never called, yet the
        // task still becomes active.
        EXPECT_EQ(result.own, result.latest);
        EXPECT_TRUE(rig.blocker->calls.empty());
        EXPECT_EQ(rig.storedTask("A").status, TaskStatus::active);
    }
}

TEST(FocusCoordinatorTests, BlockingFailuresUndoTheTaskStart) {
    // switchedOff has no enabled domain left, and badDomain's first rule is not a valid host.
    DomainGroup switchedOff = workGroup();
    switchedOff.rules[0].isEnabled = false;
    DomainGroup badDomain = workGroup();
    badDomain.rules[0].domain = "not a host";
    struct Case {
        const char* name;
        TaskStatus status; // of the task being started
        DomainGroup group;
        double duration;
        std::function<void(Rig&)> before;
        std::string message;
    };
    const auto nothing = [](Rig&) {};
    // Checks on the group, the duration and an already running session fail before the backend is
    // touched. NaN is refused like 59.9 seconds. Only the two prompt cases reach an apply. The
    // paused case checks that the undo restores a paused task rather than a pending one.
    const Case cases[] = {
        {"no enabled domain", TaskStatus::pending, switchedOff, tenMinutes, nothing,
         "Enable at least one domain before starting."},
        {"59.9 seconds", TaskStatus::pending, workGroup(), 59.9, nothing,
         "Choose a duration of at least one minute."},
        {"not a number", TaskStatus::pending, workGroup(), std::numeric_limits<double>::quiet_NaN(),
         nothing, "Choose a duration of at least one minute."},
        {"invalid domain", TaskStatus::pending, badDomain, tenMinutes, nothing,
         failure([] { DomainRules::expandedHosts({"not a host"}); })},
        {"standalone session running", TaskStatus::pending, workGroup(), tenMinutes,
         [](Rig& rig) {
             // A standalone flexible session running since five seconds before t0, which the
             // coordinator's start must refuse.
             rig.sessions->start(workGroup(), tenMinutes, SessionMode::flexible, t0.advanced(-5));
         },
         "A focus session is already active."},
        {"administrator prompt cancelled", TaskStatus::pending, workGroup(), tenMinutes,
         [](Rig& rig) {
             rig.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
         },
         BlockingError::authorizationCancelled().message()},
        {"resuming a paused task", TaskStatus::paused, workGroup(), tenMinutes,
         [](Rig& rig) {
             rig.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
         },
         BlockingError::authorizationCancelled().message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        FocusTask subject = task("A", c.status);
        // Focused time the undo must keep.
        subject.accumulatedFocusSeconds = 40;
        if (c.status == TaskStatus::paused) {
            // A start time the undo must bring back with the paused status.
            subject.startedAt = Instant(500);
        }
        const std::int64_t revision = rig.seed({subject});
        c.before(rig);
        // Taken after the case's setup, so in the standalone case the running session is what must
        // survive.
        const auto sessionBefore = rig.stored().activeSession;
        // Counted after setup, since the standalone case has already applied once.
        const auto applies = rig.blocker->callsOf(Op::apply).size();

        EXPECT_EQ(failure([&] {
                      rig.coordinator.start(subject.id, c.group, c.duration, SessionMode::flexible,
                                            t0, revision);
                  }),
                  c.message);
        EXPECT_EQ(rig.coordinator.lastError(), c.message);
        EXPECT_EQ(rig.announcements, 1); // announced, although the start failed

        // Exactly as it was, pending or paused, with its focused time kept.
        // (A paused task used to come back pending, its start time lost.)
        EXPECT_EQ(rig.stored().tasks, std::vector<FocusTask>{subject});
        // Two writes: the start and its cancel.
        EXPECT_EQ(rig.stored().revision, revision + 2);
        EXPECT_EQ(rig.actions(),
                  (std::vector<std::string>{"seed", "task.start", "task.start.cancel"}));
        // The cancel is saved as an app change, not as the user's.
        EXPECT_EQ(rig.stored().auditEvents.back().source, MutationSource::app);
        EXPECT_EQ(rig.stored().activeSession, sessionBefore);
        EXPECT_EQ(rig.tasks->runningTaskID(), std::nullopt);
        // Only the prompt cases get as far as an apply; every other case is refused before the
        // backend.
        const bool prompted = c.message == BlockingError::authorizationCancelled().message();
        EXPECT_EQ(rig.blocker->callsOf(Op::apply).size(), applies + (prompted ? 1 : 0));
    }
}

TEST(FocusCoordinatorTests, AFailedUndoLeavesTheTaskActiveAndStillReportsTheBlockingFailure) {
    Rig rig;
    const std::int64_t revision = rig.seed({task("A"), task("B", TaskStatus::pending, {})});
    // The other program changes the tasks while the administrator prompt is
    // open, so the undo's revision is stale.
    rig.blocker->duringCall = [&](Op) { rig.otherWriter(); };
    // The apply then fails, so the coordinator tries its undo at a revision the other writer has
    // moved past.
    rig.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
    EXPECT_EQ(failure([&] {
                  rig.coordinator.start(fixedID("A"), workGroup(), tenMinutes,
                                        SessionMode::flexible, t0, revision);
              }),
              BlockingError::authorizationCancelled().message());
    // The blocking failure stays the reported error, not the undo's conflict.
    EXPECT_EQ(rig.coordinator.lastError(), BlockingError::authorizationCancelled().message());
    EXPECT_EQ(rig.storedTask("A").status, TaskStatus::active);
    // No task.start.cancel: the undo never saved, and the other writer's task.update follows the
    // start.
    EXPECT_EQ(rig.actions(), (std::vector<std::string>{"seed", "task.start", "task.update"}));
}

TEST(FocusCoordinatorTests, StartWithoutAGroupLeavesBlockingAloneAndClearsTheError) {
    Rig rig;
    std::int64_t revision = rig.seed({task("A"), task("B", TaskStatus::pending, {})});
    // A first start that fails, only to leave an error behind.
    rig.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
    EXPECT_NE(failure([&] {
                  rig.coordinator.start(fixedID("A"), workGroup(), tenMinutes,
                                        SessionMode::flexible, t0, revision);
              }),
              "(nothing thrown)");
    ASSERT_TRUE(rig.coordinator.lastError().has_value());
    // Reread, since the failed start added both a start and a cancel.
    revision = rig.stored().revision;
    const auto calls = rig.blocker->calls.size();

    // With no group the task starts, no backend call is made and the earlier error is cleared.
    const auto result = rig.coordinator.start(fixedID("B"), std::nullopt, tenMinutes,
                                              SessionMode::strict, t0, revision);
    EXPECT_EQ(result.own.revision, revision + 1);
    EXPECT_EQ(rig.storedTask("B").status, TaskStatus::active);
    EXPECT_EQ(rig.coordinator.lastError(), std::nullopt);
    EXPECT_EQ(rig.blocker->calls.size(), calls);
    EXPECT_EQ(rig.stored().activeSession, std::nullopt);
    EXPECT_EQ(rig.sessions->activeSession(), std::nullopt);
}

TEST(FocusCoordinatorTests, AFailedTaskStartChangesNothingElse) {
    Rig rig;
    // A has no group and B has the work group.
    std::int64_t revision = rig.seed({task("A", TaskStatus::pending, {}), task("B")});
    // An earlier blocking failure leaves its message behind.
    rig.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
    failure([&] {
        rig.coordinator.start(fixedID("B"), workGroup(), tenMinutes, SessionMode::flexible, t0,
                              revision);
    });
    const auto earlier = rig.coordinator.lastError();
    ASSERT_TRUE(earlier.has_value());
    // A is started through the task engine directly, not through the coordinator.
    revision = rig.tasks->start(fixedID("A"), t0, rig.stored().revision).revision;
    const auto announcements = rig.announcements;
    const auto calls = rig.blocker->calls.size();

    // The task engine refuses B while A is active, before any blocking call.
    EXPECT_EQ(failure([&] {
                  rig.coordinator.start(fixedID("B"), workGroup(), tenMinutes,
                                        SessionMode::flexible, t0, revision);
              }),
              "Finish or pause the active task first.");
    // A stale revision is refused with a conflict naming the given and the stored revision.
    EXPECT_EQ(failure([&] {
                  rig.coordinator.start(fixedID("B"), workGroup(), tenMinutes,
                                        SessionMode::flexible, t0, revision - 1);
              }),
              TaskStoreError::revisionConflict(revision - 1, revision).message());
    // These refusals keep the earlier error, announce nothing and write nothing.
    EXPECT_EQ(rig.coordinator.lastError(), earlier);
    EXPECT_EQ(rig.announcements, announcements);
    EXPECT_EQ(rig.blocker->calls.size(), calls);
    EXPECT_EQ(rig.stored().revision, revision);
    EXPECT_EQ(rig.stored().activeSession, std::nullopt);
}

// A task with a group started together with its session at t0; the other
// operations act at the session's end or one second before it.
TEST(FocusCoordinatorTests, PauseSkipAndCompleteAroundTheSessionsEnd) {
    // Strict mode refuses pause and skip until the end. Complete goes through early while the
    // strict session keeps running. In flexible mode every action ends the session at once.
    enum class Action { pause, skip, complete };
    struct Case {
        const char* name;
        SessionMode mode;
        Action action;
        double beforeEnd; // seconds
        bool refused;
        bool sessionEnds;
        TaskStatus status; // afterwards
    };
    const Case cases[] = {
        {"strict, pause before the end", SessionMode::strict, Action::pause, 1, true, false,
         TaskStatus::active},
        {"strict, skip before the end", SessionMode::strict, Action::skip, 1, true, false,
         TaskStatus::active},
        {"strict, pause at the end", SessionMode::strict, Action::pause, 0, false, true,
         TaskStatus::paused},
        {"strict, skip at the end", SessionMode::strict, Action::skip, 0, false, true,
         TaskStatus::pending},
        {"strict, complete before the end", SessionMode::strict, Action::complete, 1, false, false,
         TaskStatus::completed},
        {"strict, complete at the end", SessionMode::strict, Action::complete, 0, false, true,
         TaskStatus::completed},
        {"flexible, pause before the end", SessionMode::flexible, Action::pause, 1, false, true,
         TaskStatus::paused},
        {"flexible, skip before the end", SessionMode::flexible, Action::skip, 1, false, true,
         TaskStatus::pending},
        {"flexible, complete before the end", SessionMode::flexible, Action::complete, 1, false,
         true, TaskStatus::completed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const std::int64_t seeded = rig.seed({task("A")});
        const std::int64_t started =
            rig.coordinator.start(fixedID("A"), workGroup(), tenMinutes, c.mode, t0, seeded)
                .own.revision;
        const PersistedState before = rig.stored();
        // With tenMinutes at 600 and beforeEnd at 1, now is t0 plus 599 seconds; beforeEnd 0 lands
        // on the end itself.
        const Instant now = t0.advanced(tenMinutes - c.beforeEnd);
        const auto act = [&] {
            switch (c.action) {
            case Action::pause:
                return rig.coordinator.pause(now, started);
            case Action::skip:
                return rig.coordinator.skip(now, started);
            case Action::complete:
                return rig.coordinator.complete(now, started);
            }
            // Gives the lambda an exit on every path for a value the switch does not name.
            throw std::logic_error("unknown action");
        };
        if (c.refused) {
            EXPECT_EQ(failure(act), strictMessage);
            // A refused action writes nothing.
            EXPECT_EQ(rig.stored(), before);
        } else {
            const FocusChange result = act();
            EXPECT_EQ(result.own.revision, started + 1);
            EXPECT_EQ(result.latest, result.own);
            // The returned tasks are the ones saved.
            EXPECT_EQ(result.own.state->tasks, rig.stored().tasks);
        }
        EXPECT_EQ(rig.storedTask("A").status, c.status);
        EXPECT_EQ(rig.sessions->activeSession().has_value(), !c.sessionEnds);
        EXPECT_EQ(rig.stored().activeSession.has_value(), !c.sessionEnds);
        EXPECT_EQ(rig.blocker->block.has_value(), !c.sessionEnds);
        // An ended session removes its block exactly once; a running one removes nothing.
        EXPECT_EQ(rig.blocker->callsOf(Op::remove).size(), c.sessionEnds ? 1u : 0u);
        EXPECT_EQ(rig.coordinator.lastError(), std::nullopt);
    }
}

TEST(FocusCoordinatorTests, PauseEndsAStandaloneFlexibleSessionOnlyAfterAPause) {
    Rig rig;
    const std::int64_t revision = rig.seed({task("A", TaskStatus::pending, {})});
    // A standalone flexible session with no task behind it.
    rig.sessions->start(workGroup(), tenMinutes, SessionMode::flexible, t0);

    // No active task: the task engine's refusal, the session untouched.
    EXPECT_EQ(failure([&] { rig.coordinator.pause(t0.advanced(5), revision); }),
              "No task is currently active.");
    EXPECT_TRUE(rig.sessions->activeSession().has_value());
    EXPECT_TRUE(rig.blocker->callsOf(Op::remove).empty());

    // A task without a group still ends the flexible session on pause.
    const auto started = rig.coordinator.start(fixedID("A"), std::nullopt, tenMinutes,
                                               SessionMode::flexible, t0.advanced(10), revision);
    // Pausing that task ends the standalone session as well.
    rig.coordinator.pause(t0.advanced(20), started.own.revision);
    EXPECT_EQ(rig.sessions->activeSession(), std::nullopt);
    EXPECT_EQ(rig.stored().activeSession, std::nullopt);
    EXPECT_EQ(rig.storedTask("A").status, TaskStatus::paused);
}

TEST(FocusCoordinatorTests, AFailedSessionEndKeepsTheSavedTaskChange) {
    Rig rig;
    const std::int64_t seeded = rig.seed({task("A")});
    const std::int64_t started =
        rig.coordinator
            .start(fixedID("A"), workGroup(), tenMinutes, SessionMode::flexible, t0, seeded)
            .own.revision;
    // The next remove fails, so the session cannot be ended.
    rig.blocker->failNext(Op::remove, BlockingError::authorizationCancelled());
    EXPECT_EQ(failure([&] { rig.coordinator.complete(t0.advanced(60), started); }),
              BlockingError::authorizationCancelled().message());
    // The completion was saved before the session end failed and is not rolled back.
    EXPECT_EQ(rig.storedTask("A").status, TaskStatus::completed);
    EXPECT_EQ(rig.stored().revision, started + 1);
    EXPECT_TRUE(rig.stored().activeSession.has_value());
    EXPECT_TRUE(rig.sessions->activeSession().has_value());
    // Unlike a failed start, this failure is thrown but not kept as lastError.
    EXPECT_EQ(rig.coordinator.lastError(), std::nullopt);
}

// Each change gives back its own snapshot, whose revision is the one it
// produced, and the latest one read after it: the same unless another writer
// changed the tasks while the session was being ended or its block written.
// Before, only the latest came back, and an agent answered with another
// writer's revision vouched for changes it never saw.
TEST(FocusCoordinatorTests, EachChangeGivesItsOwnSnapshotBesideTheLatest) {
    enum class Action { start, pause, skip, complete };
    struct Case {
        const char* name;
        Action action;
        Op blockingCall; // during which the other writer saves
    };
    const Case cases[] = {
        {"start", Action::start, Op::apply},
        {"pause", Action::pause, Op::remove},
        {"skip", Action::skip, Op::remove},
        {"complete", Action::complete, Op::remove},
    };
    for (const Case& c : cases) {
        // Each action runs alone, then with the other writer saving in the middle of it.
        for (const bool otherWriter : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (otherWriter ? ", another writer" : ", alone"));
            Rig rig;
            std::int64_t revision = rig.seed({task("A"), task("B", TaskStatus::pending, {})});
            // Pause, skip and complete need a running task with its session first.
            if (c.action != Action::start) {
                revision = rig.coordinator
                               .start(fixedID("A"), workGroup(), tenMinutes, SessionMode::flexible,
                                      t0, revision)
                               .own.revision;
            }
            if (otherWriter) {
                // The other writer saves during the backend call each action makes: apply for
                // start, remove for the others.
                rig.blocker->duringCall = [&](Op op) {
                    if (op == c.blockingCall) {
                        rig.otherWriter();
                    }
                };
            }
            const Instant now = t0.advanced(60);
            const FocusChange result = [&] {
                switch (c.action) {
                case Action::start:
                    return rig.coordinator.start(fixedID("A"), workGroup(), tenMinutes,
                                                 SessionMode::flexible, now, revision);
                case Action::pause:
                    return rig.coordinator.pause(now, revision);
                case Action::skip:
                    return rig.coordinator.skip(now, revision);
                case Action::complete:
                    return rig.coordinator.complete(now, revision);
                }
                throw std::logic_error("unknown action");
            }();
            EXPECT_EQ(result.own.revision, revision + 1);
            // The other writer's save follows the change, so latest is one revision further on.
            EXPECT_EQ(result.latest.revision, revision + (otherWriter ? 2 : 1));
            EXPECT_EQ(result.latest.state->tasks, rig.stored().tasks);
            // The change's own tasks, before the other writer's.
            EXPECT_EQ(result.own.state->tasks.back().notes, "");
            if (c.action != Action::start && !otherWriter) {
                // The change's own snapshot, taken before the session ended.
                EXPECT_EQ(result.latest, result.own);
                EXPECT_TRUE(result.own.state->activeSession.has_value());
            }
        }
    }
}

// Recovery reports what the session engine found, and nothing of its own: an
// active task whose session ended (on time, or from the blocking page) reads
// as it did before the restart, with no "Reapply protection" that could not
// apply anything.
TEST(FocusCoordinatorTests, RecoverReportsTheSessionEnginesProblemsOnly) {
    // Each case gives the seeded tasks, whether a strict session starts with A at t0, and when
    // recovery runs after t0. It also gives the setup done before the restart and the error
    // recovery should report.
    struct Case {
        const char* name;
        std::vector<FocusTask> tasks;
        bool withSession;    // a session started with the first task at t0
        double recoverAfter; // seconds after t0
        std::function<void(Rig&)> before;
        std::optional<std::string> lastError;
    };
    const auto nothing = [](Rig&) {};
    // After tenMinutes the session has run out; at 60 seconds it is still running. Paused tasks,
    // groupless tasks and a second active task behind a groupless first one all recover with no
    // error. Only the last case reports one: the block is gone and reapplying it fails.
    const Case cases[] = {
        {"session expired while its task stayed active",
         {task("A")},
         true,
         tenMinutes,
         nothing,
         std::nullopt},
        {"session still running", {task("A")}, true, 60, nothing, std::nullopt},
        {"paused task with a group",
         {task("A", TaskStatus::paused)},
         false,
         60,
         nothing,
         std::nullopt},
        {"active task without a group",
         {task("A", TaskStatus::active, {})},
         false,
         60,
         nothing,
         std::nullopt},
        {"only the first active task counts",
         {task("A", TaskStatus::active, {}), task("B", TaskStatus::active)},
         false,
         60,
         nothing,
         std::nullopt},
        {"the session engine's own error",
         {task("A")},
         true,
         60,
         [](Rig& rig) {
             // The next apply, made while recovering, fails.
             rig.blocker->block.reset(); // the block went missing
             rig.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
         },
         BlockingError::authorizationCancelled().message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        std::int64_t revision = rig.seed(c.tasks);
        if (c.withSession) {
            revision =
                rig.coordinator
                    .start(fixedID("A"), workGroup(), tenMinutes, SessionMode::strict, t0, revision)
                    .own.revision;
        }
        c.before(rig);
        // The app restarts: fresh engines over the same files.
        auto tasks = std::make_shared<TaskSessionEngine>(rig.store, Calendar::gregorianUTC());
        auto sessions = std::make_shared<SessionEngine>(rig.local, rig.blocker);
        FocusCoordinator coordinator(tasks, sessions);
        coordinator.recover(t0.advanced(c.recoverAfter));
        EXPECT_EQ(coordinator.lastError(), c.lastError);
        EXPECT_EQ(rig.stored().revision, revision); // recovery writes no task
    }
}

TEST(FocusCoordinatorTests, AReportedBlockingProblemEndsWhenProtectionIsBack) {
    // Two different write failures, so a repeated failure can be told apart from the first.
    const std::string readOnly = BlockingError::writeFailed("Read-only file system").message();
    const std::string stillBroken = BlockingError::writeFailed("Input/output error").message();
    struct Case {
        const char* name;
        // Before the app starts again: the tasks and whether a session was
        // running with the first one, and how the hosts file fails.
        std::vector<FocusTask> tasks;
        // Seconds after t0 at which the new coordinator recovers.
        double recoverAfter;
        std::optional<std::string> afterRecovery;
        // What happens next, with the session engine alone.
        std::function<void(Rig&, SessionEngine&)> then;
        std::optional<std::string> afterwards;
    };
    // Lets applies succeed again after failAlways.
    const auto fixed = [](Rig& rig) { rig.blocker->succeed(Op::apply); };
    // At 60 seconds the session is still due, so recovery tries to reapply and reports the
    // read-only failure. At tenMinutes the session has ended and nothing is reported.
    const Case cases[] = {
        {"a reapply that works",
         {task("A")},
         60,
         readOnly,
         [&](Rig& rig, SessionEngine& sessions) {
             fixed(rig);
             sessions.retryProtection();
         },
         std::nullopt},
        {"a reapply that fails again",
         {task("A")},
         60,
         readOnly,
         [&](Rig& rig, SessionEngine& sessions) {
             rig.blocker->failAlways(Op::apply, BlockingError::writeFailed("Input/output error"));
             sessions.retryProtection();
         },
         stillBroken},
        {"the session ends cleanly at its time",
         {task("A")},
         60,
         readOnly,
         [&](Rig& rig, SessionEngine& sessions) {
             fixed(rig);
             sessions.tick(t0.advanced(tenMinutes));
         },
         std::nullopt},
        {"the session of an active task ended, then a session starts",
         {task("A")},
         tenMinutes,
         std::nullopt,
         [&](Rig& rig, SessionEngine& sessions) {
             fixed(rig);
             sessions.start(workGroup(), tenMinutes, SessionMode::flexible,
                            t0.advanced(tenMinutes));
         },
         std::nullopt},
        {"the session of an active task ended, a heartbeat changes nothing",
         {task("A")},
         tenMinutes,
         std::nullopt,
         [&](Rig&, SessionEngine& sessions) { sessions.tick(t0.advanced(tenMinutes + 1)); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const std::int64_t revision = rig.seed(c.tasks);
        // A strict ten-minute session with A, started by the rig's first coordinator.
        rig.coordinator.start(fixedID("A"), workGroup(), tenMinutes, SessionMode::strict, t0,
                              revision);
        // The app starts again; the block went missing and cannot be written.
        rig.blocker->block.reset();
        // Every later apply fails until a case calls fixed.
        rig.blocker->failAlways(Op::apply, BlockingError::writeFailed("Read-only file system"));
        auto tasks = std::make_shared<TaskSessionEngine>(rig.store, Calendar::gregorianUTC());
        auto sessions = std::make_shared<SessionEngine>(rig.local, rig.blocker);
        FocusCoordinator coordinator(tasks, sessions);
        int announcements = 0;
        // Counts the new coordinator's announcements, apart from the rig's counter.
        const Subscription observing = coordinator.observe([&] { ++announcements; });
        coordinator.recover(t0.advanced(c.recoverAfter));
        ASSERT_EQ(coordinator.lastError(), c.afterRecovery);

        // Reset so only announcements caused by the follow-up count.
        announcements = 0;
        c.then(rig, *sessions);
        EXPECT_EQ(coordinator.lastError(), c.afterwards);
        // Observers hear of a change made outside the coordinator's own calls.
        EXPECT_EQ(announcements > 0, c.afterwards != c.afterRecovery);
    }
}

TEST(FocusCoordinatorTests, RecoverRefindsTheActiveTask) {
    Rig rig;
    // The active task has no group and sits second in the list, behind a pending one.
    FocusTask a = task("A", TaskStatus::active, {});
    a.activeSegmentStartedAt = Instant(5);
    rig.seed({task("B"), a});
    // Recovery refinds A from the saved file and announces once.
    rig.coordinator.recover(t0);
    EXPECT_EQ(rig.tasks->runningTaskID(), fixedID("A"));
    EXPECT_EQ(rig.coordinator.lastError(), std::nullopt);
    EXPECT_EQ(rig.announcements, 1);
}

} // namespace
} // namespace kestrelane
