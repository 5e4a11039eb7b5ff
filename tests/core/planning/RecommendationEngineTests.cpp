/*
 * Tests RecommendationEngine in two halves: the pure functions review, proposals and nextDay, fed
 * with tasks built by task and a Berlin calendar, and the store-backed save, approve and dismiss,
 * run against a real TaskStore in a temporary directory seeded by the fixture. Generated proposals
 * are compared as describe strings so one line shows kind, task and both days. Store tests check
 * the returned snapshot, the file reloaded from disk, the revision and the last audit event, and
 * every refusal must leave the file exactly as before.
 */
#include "core/planning/RecommendationEngine.h"
#include "tests/core/planning/PlanningTesting.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace kestrelane {
namespace {

using testing::berlin;
using testing::berlinTime;
using testing::fixedID;
using testing::plainTask;
using testing::TemporaryDirectory;

// Builds on plainTask, so the identifier text starts with the given prefix, and that prefix also
// decides ties broken by identifier.
FocusTask task(const std::string& id, std::optional<LocalDay> day,
               std::optional<std::int64_t> estimate = {},
               TaskPriority priority = TaskPriority::normal, std::int64_t skips = 0,
               TaskStatus status = TaskStatus::pending) {
    FocusTask t = plainTask(id);
    t.plannedDay = day;
    t.estimatedMinutes = estimate;
    t.priority = priority;
    t.skipCount = skips;
    t.status = status;
    return t;
}

std::string dayText(const std::optional<LocalDay>& day) {
    if (!day) {
        return "none";
    }
    return std::to_string(day->year) + "-" + std::to_string(day->month) + "-" +
           std::to_string(day->day);
}

// "reduceLoad A 2026-3-3>2026-3-4": kind, task identifier prefix, days.
std::string describe(const PlanningProposal& p) {
    // Cuts the text at its first '0', recovering the prefix because fixedID pads with zeros: "A"
    // gives text starting "A0" and so "A". Prefixes used here must contain no '0'.
    std::string id = p.taskID.text();
    id.erase(id.find('0'));
    return std::string(rawValue(p.kind)) + " " + id + " " + dayText(p.originalPlannedDay) + ">" +
           dayText(p.suggestedPlannedDay);
}

// The error of type E that `body` throws, if any.
template <class E, class Body>
std::optional<E> errorOf(Body body) {
    // Errors of any type other than E propagate out of the test.
    try {
        body();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

// Consecutive days in March 2026; "now" in the rule tests falls on mar4.
constexpr LocalDay mar3{2026, 3, 3};
constexpr LocalDay mar4{2026, 3, 4};
constexpr LocalDay mar5{2026, 3, 5};
constexpr LocalDay mar6{2026, 3, 6};

// Shows the rules: a day whose open estimates exceed capacity gets one reduceLoad moving a task to
// the next day, chosen by higher priority, then longer estimate, then smaller identifier, with a
// missing estimate as 0; each open task skipped at least twice gets a reschedule, whatever its
// day, and an unscheduled one stays unscheduled. reduceLoad proposals come first by day, at most
// three proposals are kept, a repeated identifier yields one per kind, and a day without a
// successor yields none.
TEST(RecommendationEngineTests, ProposalRules) {
    // Marks a task completed; completed tasks are never moved or rescheduled.
    const auto done = [](FocusTask t) {
        t.status = TaskStatus::completed;
        t.completedAt = berlinTime(2026, 3, 4);
        return t;
    };
    struct Case {
        const char* name;
        std::int64_t capacity;
        std::vector<FocusTask> tasks;
        std::vector<std::string> expected;
    };
    const auto high = TaskPriority::high;
    const auto critical = TaskPriority::critical;
    const auto low = TaskPriority::low;
    // In "a missing estimate ties with 0" the sum is 100 over 60; normal A and B beat low C, A's
    // missing estimate ties B's 0, and A wins on identifier. In "at most three", C and D fill two
    // slots and only A of the two skipped critical tasks fits, ahead of B by identifier.
    const Case cases[] = {
        {"workload equal to capacity, skipped once",
         60,
         {task("A", mar3, 60), task("B", mar4, 10, high, 1)},
         {}},
        {"one minute over capacity", 60, {task("A", mar3, 61)}, {"reduceLoad A 2026-3-3>2026-3-4"}},
        {"capacity 0: only days with estimated minutes are overloaded",
         0,
         {task("A", mar3, 5), task("B", mar4), task("C", mar5, 0)},
         {"reduceLoad A 2026-3-3>2026-3-4"}},
        {"two overloaded days, the earlier first",
         50,
         {task("D", mar6, 100), task("E", mar3, 100)},
         {"reduceLoad E 2026-3-3>2026-3-4", "reduceLoad D 2026-3-6>2026-3-7"}},
        {"critical before a longer high task",
         60,
         {task("A", mar3, 240, high), task("B", mar3, 30, critical)},
         {"reduceLoad B 2026-3-3>2026-3-4"}},
        {"the longer of two equal-priority tasks",
         60,
         {task("A", mar3, 60, high), task("B", mar3, 120, high)},
         {"reduceLoad B 2026-3-3>2026-3-4"}},
        {"equal tasks: the smaller identifier",
         60,
         {task("B", mar3, 60), task("A", mar3, 60)},
         {"reduceLoad A 2026-3-3>2026-3-4"}},
        {"a missing estimate ties with 0",
         60,
         {task("B", mar3, 0), task("C", mar3, 100, low), task("A", mar3)},
         {"reduceLoad A 2026-3-3>2026-3-4"}},
        {"completed and archived tasks stay",
         50,
         {done(task("A", mar3, 500, critical)),
          task("B", mar3, 400, critical, 0, TaskStatus::archived), task("C", mar3, 100)},
         {"reduceLoad C 2026-3-3>2026-3-4"}},
        {"skipped twice while open, any week or none",
         480,
         {task("E", mar3, {}, high, 1), task("A", mar3, {}, high, 2),
          task("B", LocalDay{2026, 4, 30}, {}, high, 2, TaskStatus::active),
          task("C", std::nullopt, {}, high, 5, TaskStatus::paused),
          done(task("D", mar3, {}, high, 2)), task("F", mar3, {}, high, 2, TaskStatus::archived)},
         {"reschedule A 2026-3-3>2026-3-4", "reschedule B 2026-4-30>2026-5-1",
          "reschedule C none>none"}},
        {"skipped tasks in proposal order",
         480,
         {task("A", mar3, {}, low, 2), task("B", mar3, 10, critical, 2),
          task("C", mar3, 20, critical, 2)},
         {"reschedule C 2026-3-3>2026-3-4", "reschedule B 2026-3-3>2026-3-4",
          "reschedule A 2026-3-3>2026-3-4"}},
        {"at most three, overloaded days first",
         50,
         {task("A", mar3, {}, critical, 2), task("B", mar4, {}, critical, 2), task("C", mar5, 60),
          task("D", mar6, 60)},
         {"reduceLoad C 2026-3-5>2026-3-6", "reduceLoad D 2026-3-6>2026-3-7",
          "reschedule A 2026-3-3>2026-3-4"}},
        {"one task, one proposal of each kind",
         480,
         {task("A", mar3, 500, TaskPriority::normal, 2)},
         {"reduceLoad A 2026-3-3>2026-3-4", "reschedule A 2026-3-3>2026-3-4"}},
        {"a repeated identifier gives one proposal per kind",
         480,
         {task("A", mar3, {}, low, 2), task("A", mar4, {}, low, 3)},
         {"reschedule A 2026-3-3>2026-3-4"}},
        {"no proposal for a day without a successor",
         480,
         {task("A", LocalDay{INT64_MAX, 1, 1}, {}, low, 2)},
         {}},
    };
    // The same instant feeds review and proposals and must come back as every proposal's
    // createdAt.
    const Instant now = berlinTime(2026, 3, 4, 12);
    for (const auto& c : cases) {
        const WeeklyReview review =
            RecommendationEngine::review(now, c.tasks, berlin(Calendar::monday));
        const auto proposals = RecommendationEngine::proposals(review, c.tasks, c.capacity, now);
        std::vector<std::string> described;
        std::set<Uuid> ids;
        for (const auto& p : proposals) {
            described.push_back(describe(p));
            ids.insert(p.id);
            EXPECT_EQ(p.status, ProposalStatus::pending) << c.name;
            EXPECT_EQ(p.createdAt, now) << c.name;
            EXPECT_EQ(p.reason, p.kind == ProposalKind::reduceLoad
                                    ? "Move work from an overloaded day"
                                    : "This task has been skipped repeatedly")
                << c.name;
        }
        EXPECT_EQ(described, c.expected) << c.name;
        // A set as large as the list means every proposal got a distinct identifier.
        EXPECT_EQ(ids.size(), proposals.size()) << c.name;
    }
}

// Crosses leap and non-leap February and a year end; an out-of-range day such as 30 February is
// carried forward rather than rejected, and a year of INT64_MAX has no successor.
TEST(RecommendationEngineTests, NextDayIsTheGregorianSuccessor) {
    struct Case {
        LocalDay day;
        std::optional<LocalDay> next;
    };
    const Case cases[] = {
        {{2024, 2, 28}, LocalDay{2024, 2, 29}}, {{2024, 2, 29}, LocalDay{2024, 3, 1}},
        {{2023, 2, 28}, LocalDay{2023, 3, 1}},  {{2025, 12, 31}, LocalDay{2026, 1, 1}},
        {{2023, 2, 30}, LocalDay{2023, 3, 3}}, // 30 February rolls over to 2 March
        {{INT64_MAX, 1, 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecommendationEngine::nextDay(c.day), c.next) << dayText(c.day);
    }
}

// A real task store on a temporary folder, seeded with two tasks and proposals
// in every state.
class RecommendationStoreTests : public ::testing::Test {
protected:
    // The store's file lives under dir, and the engine shares the same store, so engine writes are
    // visible through store.
    RecommendationStoreTests()
        : store(std::make_shared<TaskStore>(LocalStore(dir / "Kestrelane" / "state.json"))),
          engine(store) {
        t1 = task("71", mar3, 30);
        t2 = task("72", std::nullopt, 15);
        // Fixed times make the stored tasks compare equal to t1 and t2 in later checks.
        t1.createdAt = t1.updatedAt = t2.createdAt = t2.updatedAt = Instant(100);
        reduce = proposal("01", ProposalKind::reduceLoad, t1.id, mar3, mar4);
        reschedule = proposal("02", ProposalKind::reschedule, t1.id, mar3, mar4);
        approved = proposal("03", ProposalKind::reschedule, t1.id, mar3, mar5);
        approved.status = ProposalStatus::approved;
        dismissed = proposal("04", ProposalKind::reduceLoad, t2.id, std::nullopt, std::nullopt);
        dismissed.status = ProposalStatus::dismissed;
        unscheduled = proposal("05", ProposalKind::reschedule, t2.id, std::nullopt, std::nullopt);
        split = proposal("06", ProposalKind::splitTask, t1.id, mar3, mar6);
        // The seed at expected revision 0 leaves revision 1, the revision the tests pass next.
        // Stored order fixes the indexes the tests use: tasks t1 then t2, proposals reduce,
        // approved, reschedule, dismissed, unscheduled, split.
        seeded = store->transact(
            0, MutationSource::app, "seed", std::nullopt, Instant(100), [&](PersistedState& state) {
                state.tasks = {t1, t2};
                state.proposals = {reduce, approved, reschedule, dismissed, unscheduled, split};
            });
    }

    static PlanningProposal proposal(const std::string& id, ProposalKind kind, const Uuid& taskID,
                                     std::optional<LocalDay> original,
                                     std::optional<LocalDay> suggested) {
        // Every fixture proposal has reason "r" and createdAt 90, before the seed at 100.
        return {.id = fixedID(id),
                .kind = kind,
                .taskID = taskID,
                .reason = "r",
                .originalPlannedDay = original,
                .suggestedPlannedDay = suggested,
                .createdAt = Instant(90)};
    }

    // Changes the stored document outside the engine, as the other program would.
    std::int64_t change(const std::function<void(PersistedState&)>& body) {
        // Writes at the current revision as the agent and returns the new revision, so a test can
        // pass it straight to the engine.
        return store
            ->transact(store->snapshot().revision, MutationSource::agent, "task.update",
                       std::nullopt, Instant(150), body)
            .revision;
    }

    // Reads the file rather than a snapshot, so it checks what was persisted.
    TaskAuditEvent lastEvent() const { return store->store().load().auditEvents.back(); }

    // Declared before store: members initialize in declaration order and store's initializer uses
    // dir.
    TemporaryDirectory dir;
    std::shared_ptr<TaskStore> store;
    RecommendationEngine engine;
    FocusTask t1, t2;
    PlanningProposal reduce, reschedule, approved, dismissed, unscheduled, split;
    std::optional<TaskStoreSnapshot> seeded;
    const Instant now = Instant(200);
};

// Saving drops the pending proposals, keeps approved and dismissed ones in place and appends the
// new ones in order, moving revision 1 to 2 with tasks untouched and one agent event without a
// task id. Saving an empty list then clears the pending ones alone.
TEST_F(RecommendationStoreTests, SaveReplacesOnlyPendingProposalsAsTheAgent) {
    const PlanningProposal fresh1 = proposal("A1", ProposalKind::reduceLoad, t1.id, mar3, mar4);
    const PlanningProposal fresh2 = proposal("A2", ProposalKind::reschedule, t2.id, {}, {});
    const auto saved = engine.save({fresh1, fresh2}, 1, now);
    EXPECT_EQ(saved.revision, 2);
    EXPECT_EQ(saved.state->proposals,
              (std::vector<PlanningProposal>{approved, dismissed, fresh1, fresh2}));
    EXPECT_EQ(saved.state->tasks, seeded->state->tasks);
    EXPECT_EQ(*saved.state, store->store().load());
    const TaskAuditEvent event = lastEvent();
    EXPECT_EQ(event.source, MutationSource::agent);
    EXPECT_EQ(event.action, "proposals.generate");
    EXPECT_EQ(event.taskID, std::nullopt);
    EXPECT_EQ(event.timestamp, now);
    EXPECT_EQ(saved.state->auditEvents.size(), seeded->state->auditEvents.size() + 1);

    const auto cleared = engine.save({}, 2, now);
    EXPECT_EQ(cleared.revision, 3);
    EXPECT_EQ(cleared.state->proposals, (std::vector<PlanningProposal>{approved, dismissed}));
}

// Approving reduce moves t1 from mar3 to the suggested mar4, stamps updatedAt, and flips only that
// proposal to approved in place. Afterwards, approving reduce again fails as already handled, and
// approving reschedule fails as a changed task because t1 no longer sits on its original mar3;
// neither refusal writes.
TEST_F(RecommendationStoreTests, ApproveMovesOnlyTheTasksDayAsTheUser) {
    const auto result = engine.approve(reduce.id, 1, now);
    EXPECT_EQ(result.revision, 2);
    FocusTask moved = t1;
    moved.plannedDay = mar4;
    moved.updatedAt = now;
    EXPECT_EQ(result.state->tasks, (std::vector<FocusTask>{moved, t2}));
    PlanningProposal done = reduce;
    done.status = ProposalStatus::approved;
    EXPECT_EQ(
        result.state->proposals,
        (std::vector<PlanningProposal>{done, approved, reschedule, dismissed, unscheduled, split}));
    EXPECT_EQ(*result.state, store->store().load());
    const TaskAuditEvent event = lastEvent();
    EXPECT_EQ(event.source, MutationSource::user);
    EXPECT_EQ(event.action, "proposal.approve");
    EXPECT_EQ(event.taskID, std::nullopt);
    EXPECT_EQ(event.timestamp, now);

    // The second approval of the same proposal, then another kind for the moved task.
    EXPECT_EQ(errorOf<RecommendationError>([&] { engine.approve(reduce.id, 2, now); }),
              RecommendationError::proposalNotPending());
    EXPECT_EQ(errorOf<RecommendationError>([&] { engine.approve(reschedule.id, 2, now); }),
              RecommendationError::taskChanged());
    EXPECT_EQ(store->store().load(), *result.state);
}

// With no suggested day t2 stays unscheduled, yet updatedAt is still stamped; a splitTask proposal
// is approved as a move of t1 to mar6. The second call passes the revision the first produced.
TEST_F(RecommendationStoreTests, ApprovingWithoutASuggestedDayUnschedulesAndSplitTaskIsApproved) {
    const auto first = engine.approve(unscheduled.id, 1, now);
    EXPECT_EQ(first.state->tasks[1].plannedDay, std::nullopt);
    EXPECT_EQ(first.state->tasks[1].updatedAt, now);
    EXPECT_EQ(first.state->proposals[4].status, ProposalStatus::approved);

    const auto second = engine.approve(split.id, 2, now);
    EXPECT_EQ(second.state->tasks[0].plannedDay, mar6);
    EXPECT_EQ(second.state->proposals[5].status, ProposalStatus::approved);
}

// With t1 erased by an outside change, dismissing its reschedule still succeeds: only index 2
// becomes dismissed.
TEST_F(RecommendationStoreTests, DismissMarksOnlyTheProposalAsTheUser) {
    // The task is gone: dismissing reads no task.
    const std::int64_t revision =
        change([](PersistedState& state) { state.tasks.erase(state.tasks.begin()); });
    const auto result = engine.dismiss(reschedule.id, revision, now);
    EXPECT_EQ(result.revision, revision + 1);
    EXPECT_EQ(result.state->tasks, (std::vector<FocusTask>{t2}));
    EXPECT_EQ(result.state->proposals[2].status, ProposalStatus::dismissed);
    const TaskAuditEvent event = lastEvent();
    EXPECT_EQ(event.source, MutationSource::user);
    EXPECT_EQ(event.action, "proposal.dismiss");
    EXPECT_EQ(event.taskID, std::nullopt);
}

// Each case gets its own store seeded with the fixture's state and an optional outside change at
// revision 1. The order of checks shows: an unknown id fails first, a handled proposal fails
// before its task is looked at, and otherwise a task whose day differs from the original,
// including set versus unset, or that is gone, fails as changed.
TEST_F(RecommendationStoreTests, RefusalsLeaveTheFileUnchanged) {
    using Kind = RecommendationError::Kind;
    struct Case {
        const char* name;
        std::function<void(PersistedState&)> changeFirst; // may be empty
        bool approve;
        Uuid proposalID;
        Kind expected;
        const char* message;
    };
    const char* notFound = "The recommendation no longer exists.";
    const char* handled = "The recommendation was already handled.";
    const char* changed =
        "The task changed after this recommendation was created. Generate a new review.";
    const auto moveT1 = [](PersistedState& state) { state.tasks[0].plannedDay = mar5; };
    const Case cases[] = {
        {"approve an unknown proposal", {}, true, fixedID("FF"), Kind::proposalNotFound, notFound},
        {"dismiss an unknown proposal", {}, false, fixedID("FF"), Kind::proposalNotFound, notFound},
        {"approve an approved one", {}, true, approved.id, Kind::proposalNotPending, handled},
        {"dismiss a dismissed one", {}, false, dismissed.id, Kind::proposalNotPending, handled},
        {"handled wins over a changed task", moveT1, true, approved.id, Kind::proposalNotPending,
         handled},
        {"task moved since", moveT1, true, reduce.id, Kind::taskChanged, changed},
        {"task unscheduled since", [](PersistedState& state) { state.tasks[0].plannedDay.reset(); },
         true, reduce.id, Kind::taskChanged, changed},
        {"unscheduled task planned since",
         [](PersistedState& state) { state.tasks[1].plannedDay = mar3; }, true, unscheduled.id,
         Kind::taskChanged, changed},
        {"task deleted since",
         [](PersistedState& state) { state.tasks.erase(state.tasks.begin()); }, true, reduce.id,
         Kind::taskChanged, changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case keeps one case's writes out of the next.
        TemporaryDirectory caseDir;
        auto caseStore = std::make_shared<TaskStore>(LocalStore(caseDir / "state.json"));
        caseStore->transact(0, MutationSource::app, "seed", std::nullopt, Instant(100),
                            [&](PersistedState& state) { state = *seeded->state; });
        if (c.changeFirst) {
            caseStore->transact(1, MutationSource::agent, "task.update", std::nullopt, Instant(150),
                                c.changeFirst);
        }
        // Taken after the optional change, so its revision is current and the engine gets past the
        // revision check to the proposal checks.
        const PersistedState before = caseStore->store().load();
        RecommendationEngine caseEngine(caseStore);
        const auto error = errorOf<RecommendationError>([&] {
            if (c.approve) {
                caseEngine.approve(c.proposalID, before.revision, now);
            } else {
                caseEngine.dismiss(c.proposalID, before.revision, now);
            }
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.expected);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_EQ(caseStore->store().load(), before);
    }
}

// A stale revision is reported before the proposal lookup, for approve, dismiss and save alike,
// and the error carries both the stale and the current revision.
TEST_F(RecommendationStoreTests, AStaleRevisionWinsOverAMissingProposal) {
    const std::int64_t current = change([](PersistedState&) {});
    const auto conflict = TaskStoreError::revisionConflict(current - 1, current);
    EXPECT_EQ(errorOf<TaskStoreError>([&] { engine.approve(fixedID("FF"), current - 1, now); }),
              conflict);
    EXPECT_EQ(errorOf<TaskStoreError>([&] { engine.dismiss(fixedID("FF"), current - 1, now); }),
              conflict);
    EXPECT_EQ(errorOf<TaskStoreError>([&] { engine.save({}, current - 1, now); }), conflict);
    EXPECT_EQ(store->store().load().revision, current);
}

// Raising t1's estimate to 500 after seeding makes the review see mar3 overloaded; the test
// expects exactly one proposal, and approving it after saving moves t1 to mar4, chaining each
// returned revision into the next call.
TEST_F(RecommendationStoreTests, GeneratedProposalsSaveAndApprove) {
    const std::int64_t revision =
        change([](PersistedState& state) { state.tasks[0].estimatedMinutes = 500; });
    const auto snapshot = store->snapshot();
    const WeeklyReview review = RecommendationEngine::review(
        berlinTime(2026, 3, 4), snapshot.state->tasks, berlin(Calendar::monday));
    const auto proposals = RecommendationEngine::proposals(
        review, snapshot.state->tasks, snapshot.state->preferences.dailyCapacityMinutes, now);
    ASSERT_EQ(proposals.size(), 1u);
    const auto saved = engine.save(proposals, revision, now);
    const auto result = engine.approve(proposals[0].id, saved.revision, now);
    EXPECT_EQ(result.state->tasks[0].plannedDay, mar4);
}

} // namespace
} // namespace kestrelane
