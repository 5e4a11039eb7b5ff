/*
 * Checks how ReminderCoordinator brings a task's pending notifications in line with
 * ReminderPlanner's plan, using a FakeReminderScheduler that logs each call and keeps the pending
 * requests. Every test builds a Fixture whose scheduler is shared with the coordinator. Most tests
 * first call scheduleEarlier so that a task and a second task already have notifications pending.
 * The expectations then compare the fake's call log, the warning returned and what stays pending,
 * with ReminderPlanner::requests as the reference for a plan.
 */
#include "core/planning/ReminderCoordinator.h"
#include "core/planning/ReminderPlanner.h"
#include "tests/core/planning/FakeReminderScheduler.h"
#include "tests/core/planning/PlanningTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrelane {
namespace {

using testing::FakeReminderScheduler;
using testing::plainTask;

// The two starts are 3600 seconds apart, so a moved task plans different fire dates.
const Instant firstStart = Instant(800'000'000);
const Instant laterStart = Instant(800'003'600);

// Every task this builds has the same id, so a later sync or cancel of one replaces or removes
// what an earlier one scheduled. With all three switches and the 30-minute estimate it plans three
// requests; turning off the middle, ten-minute switch leaves two.
FocusTask reminded(TaskReminder reminder = {true, true, true},
                   std::optional<Instant> start = firstStart) {
    FocusTask task = plainTask("7C");
    task.reminder = reminder;
    task.scheduledStart = start;
    task.estimatedMinutes = 30;
    return task;
}

struct Fixture {
    std::shared_ptr<FakeReminderScheduler> scheduler = std::make_shared<FakeReminderScheduler>();
    ReminderCoordinator coordinator{scheduler};
    // A second task with default switches, which plan a start and an overdue reminder, hence the
    // count of two that the tests expect to stay pending for it.
    FocusTask other = [] {
        FocusTask task = plainTask("0D");
        task.reminder = TaskReminder{};
        task.scheduledStart = firstStart;
        return task;
    }();

    // Notifications that an earlier, permitted sync left pending for `task`
    // and for another task; clears the call log.
    void scheduleEarlier(const FocusTask& task) {
        // Authorized, so both syncs schedule without asking and return no warning; each test sets
        // the status it needs afterwards.
        scheduler->status = ReminderAuthorization::authorized;
        EXPECT_EQ(coordinator.sync(task), std::nullopt);
        EXPECT_EQ(coordinator.sync(other), std::nullopt);
        // Clearing the log leaves only the calls made by the step under test.
        scheduler->calls.clear();
    }

    // Filters the fake's pending requests by task id, keeping their order, so the result compares
    // directly with ReminderPlanner::requests.
    std::vector<ReminderRequest> pendingOf(const FocusTask& task) const {
        std::vector<ReminderRequest> result;
        for (const auto& request : scheduler->pendingRequests()) {
            if (request.taskID == task.id) {
                result.push_back(request);
            }
        }
        return result;
    }
};

// Matches the log entry the fake writes when a task's notifications are cancelled.
std::string cancelCall(const FocusTask& task) {
    return "cancel " + task.id.text();
}

// Whatever makes the plan empty, sync only cancels: even with permission undetermined the log
// holds no status or request call, no warning comes back, and the other task's two notifications
// survive.
TEST(ReminderCoordinatorTests, NothingToPlanOnlyCancelsWithoutAskingPermission) {
    struct Case {
        const char* name;
        FocusTask task;
    };
    FocusTask completed = reminded();
    completed.status = TaskStatus::completed;
    FocusTask archived = reminded();
    archived.status = TaskStatus::archived;
    FocusTask noSwitches = reminded();
    // Resetting the optional switches, rather than turning them off, is its own case.
    noSwitches.reminder.reset();
    const Case cases[] = {
        {"reminders switched off", reminded({false, true, true})},
        {"scheduled start removed", reminded({true, true, true}, std::nullopt)},
        {"no reminder switches", noSwitches},
        {"completed", completed},
        {"archived", archived},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The earlier plan shares the id of every case's task, so the cancel has something to
        // remove.
        f.scheduleEarlier(reminded());
        f.scheduler->status = ReminderAuthorization::notDetermined;
        EXPECT_EQ(f.coordinator.sync(c.task), std::nullopt) << c.name;
        EXPECT_EQ(f.scheduler->calls, std::vector<std::string>{cancelCall(c.task)}) << c.name;
        EXPECT_TRUE(f.pendingOf(c.task).empty()) << c.name;
        EXPECT_EQ(f.pendingOf(f.other).size(), 2u) << c.name;
    }
}

// Permission is settled before anything is touched: the cancel, and the single schedule call
// holding both new requests, come only once permission stands, so refusal, denial or a failed
// request leaves the earlier three notifications pending.
TEST(ReminderCoordinatorTests, PermissionDecidesWhetherTheNewPlanReplacesTheOld) {
    const FocusTask before = reminded({true, true, true}, firstStart);
    // The start moved and the ten-minute reminder was switched off.
    const FocusTask after = reminded({true, false, true}, laterStart);
    const std::string cancel = cancelCall(after);
    struct Case {
        const char* name;
        ReminderAuthorization status;
        bool grants;
        std::optional<std::string> requestFailure;
        std::vector<std::string> calls;
        std::optional<ReminderWarning> warning;
        bool replaced; // else the earlier notifications stay
    };
    // The denied case sets grants to true to show that a denied status is not asked again; the
    // failing request's message is passed through as a schedulingFailed warning.
    const Case cases[] = {
        {"authorized",
         ReminderAuthorization::authorized,
         true,
         {},
         {"status", cancel, "schedule 2"},
         std::nullopt,
         true},
        {"not determined, then granted",
         ReminderAuthorization::notDetermined,
         true,
         {},
         {"status", "request", cancel, "schedule 2"},
         std::nullopt,
         true},
        {"not determined, then refused",
         ReminderAuthorization::notDetermined,
         false,
         {},
         {"status", "request"},
         ReminderWarning::permissionDenied(),
         false},
        {"denied",
         ReminderAuthorization::denied,
         true,
         {},
         {"status"},
         ReminderWarning::permissionDenied(),
         false},
        {"the permission request fails",
         ReminderAuthorization::notDetermined,
         true,
         "Notifications are unavailable.",
         {"status", "request"},
         ReminderWarning::schedulingFailed("Notifications are unavailable."),
         false},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.scheduleEarlier(before);
        f.scheduler->status = c.status;
        // grantsPermission and authorizationFailure only come into play when the coordinator asks,
        // which the logs show happens only with a not-determined status.
        f.scheduler->grantsPermission = c.grants;
        f.scheduler->authorizationFailure = c.requestFailure;
        EXPECT_EQ(f.coordinator.sync(after), c.warning) << c.name;
        EXPECT_EQ(f.scheduler->calls, c.calls) << c.name;
        // The reference plan comes from the planner: the two requests of after when replaced,
        // otherwise the three of before.
        EXPECT_EQ(f.pendingOf(after), ReminderPlanner::requests(c.replaced ? after : before))
            << c.name;
        EXPECT_EQ(f.pendingOf(f.other).size(), 2u) << c.name;
    }
}

// The old plan is cancelled before scheduling starts, so a failure during scheduling cannot bring
// it back; the three new requests go out in one schedule call.
TEST(ReminderCoordinatorTests, AFailurePartWayKeepsWhatWasScheduledBeforeIt) {
    Fixture f;
    f.scheduleEarlier(reminded({true, true, true}, firstStart));
    const FocusTask moved = reminded({true, true, true}, laterStart);
    // With failAfter at 1 the test expects the first request to be accepted and
    // schedulingFailure's text to come back in the warning.
    f.scheduler->failAfter = 1;
    f.scheduler->schedulingFailure = "The notification could not be added.";
    EXPECT_EQ(f.coordinator.sync(moved),
              ReminderWarning::schedulingFailed("The notification could not be added."));
    EXPECT_EQ(f.scheduler->calls,
              (std::vector<std::string>{"status", cancelCall(moved), "schedule 3"}));
    // The old plan is cancelled; only the first new request made it.
    EXPECT_EQ(f.pendingOf(moved),
              std::vector<ReminderRequest>{ReminderPlanner::requests(moved).front()});
}

// cancel goes straight to the scheduler without a status check, and only for the named task.
TEST(ReminderCoordinatorTests, CancelRemovesOnlyThatTasksNotifications) {
    Fixture f;
    const FocusTask task = reminded();
    f.scheduleEarlier(task);
    f.coordinator.cancel(task.id);
    EXPECT_EQ(f.scheduler->calls, std::vector<std::string>{cancelCall(task)});
    EXPECT_TRUE(f.pendingOf(task).empty());
    EXPECT_EQ(f.pendingOf(f.other).size(), 2u);
    // Harmless when nothing is pending.
    f.coordinator.cancel(task.id);
    EXPECT_TRUE(f.pendingOf(task).empty());
}

// A backend that breaks its promise not to throw still yields a warning.
TEST(ReminderCoordinatorTests, UnexpectedBackendFailuresBecomeWarnings) {
    // Overriding only the status query is enough, since the logs show sync asks for the status
    // first.
    struct ThrowingStatus : FakeReminderScheduler {
        ReminderAuthorization authorizationStatus() override {
            throw std::runtime_error("The notification service went away.");
        }
    };
    // This coordinator gets its own scheduler rather than the Fixture's.
    ReminderCoordinator coordinator(std::make_shared<ThrowingStatus>());
    EXPECT_EQ(coordinator.sync(reminded()),
              ReminderWarning::schedulingFailed("The notification service went away."));
}

// Bringing every pending notification in line with the stored tasks asks
// for permission only when something is to be scheduled; refused, it
// schedules nothing and leaves the tasks' earlier notifications, but still
// removes those of tasks that are gone.
TEST(ReminderCoordinatorTests, ReconcilingAsksOnlyToScheduleAndStillRemovesWhatIsGone) {
    struct Case {
        const char* name;
        bool grants;
        std::optional<ReminderWarning> warning;
    };
    const Case cases[] = {
        {"granted", true, std::nullopt},
        {"refused", false, ReminderWarning::permissionDenied()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The task is scheduled at firstStart, then moved to laterStart in memory only, so
        // reconcile sees a changed plan while the earlier three requests remain pending.
        FocusTask task = reminded();
        f.scheduleEarlier(task);
        const auto earlier = f.pendingOf(task);
        task.scheduledStart = laterStart;
        f.scheduler->status = ReminderAuthorization::notDetermined;
        f.scheduler->grantsPermission = c.grants;

        // Only task is listed, so the other task counts as gone; the second argument lies an hour
        // before firstStart.
        EXPECT_EQ(f.coordinator.reconcile({task}, firstStart.advanced(-3600)), c.warning);

        // Granted, the moved plan replaces the old one; refused, the earlier requests stay
        // untouched.
        EXPECT_EQ(f.pendingOf(task), c.grants ? ReminderPlanner::requests(task) : earlier);
        // The other task's notifications are removed whether permission is granted or not.
        EXPECT_TRUE(f.pendingOf(f.other).empty()) << "the task gone keeps its notifications";
        // With nothing to schedule, no one is asked.
        f.scheduler->status = ReminderAuthorization::notDetermined;
        f.scheduler->calls.clear();
        // With an empty list nothing is scheduled, so no status or request call is made; the log
        // holds a single cancel, for task, whose notifications are the only ones still pending.
        EXPECT_EQ(f.coordinator.reconcile({}, firstStart.advanced(-3600)), std::nullopt);
        EXPECT_EQ(f.scheduler->calls, std::vector<std::string>{cancelCall(task)});
    }
}

} // namespace
} // namespace kestrelane
