/*
 * Tests the week plan built from a task list and a list of days: each asked day gets the queue and
 * workload PlannerEngine gives for that day over the whole list, and tasks without a usable day
 * are gathered as unscheduled. A shared fixture mixes days inside and outside the week, every
 * status and some estimates, and the tests compare the plan both with PlannerEngine's results and
 * with expected titles.
 */
#include "core/planning/PlannerEngine.h"
#include "core/planning/WeekPlan.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

const LocalDay monday{2026, 3, 2};
const LocalDay tuesday{2026, 3, 3};
const LocalDay wednesday{2026, 3, 4};
const LocalDay nextMonday{2026, 3, 9};
const LocalDay lastSunday{2026, 3, 1};

// Builds through FocusTask::create with creation time 0, so equal arguments give equal tasks.
FocusTask make(std::string title, std::optional<LocalDay> day, std::int64_t position,
               TaskStatus status = TaskStatus::pending, std::optional<std::int64_t> minutes = {}) {
    return FocusTask::create({.title = std::move(title),
                              .plannedDay = day,
                              .estimatedMinutes = minutes,
                              .manualPosition = position,
                              .status = status,
                              .createdAt = Instant(0)});
}

// Reduces tasks to titles for readable ordering checks.
std::vector<std::string> titles(const std::vector<FocusTask>& tasks) {
    std::vector<std::string> result;
    for (const FocusTask& task : tasks) {
        result.push_back(task.title);
    }
    return result;
}

// Includes tasks on the Sunday before and the Monday after the week, which no week of Monday to
// Wednesday should show.
const std::vector<FocusTask> tasks = {
    make("Mon second", monday, 1, TaskStatus::pending, 30),
    make("Mon done", monday, -5, TaskStatus::completed, 45),
    make("Mon first", monday, 0, TaskStatus::pending, 20),
    make("Mon archived", monday, -9, TaskStatus::archived, 60),
    make("Tue", tuesday, 0),
    make("Wed active", wednesday, 7, TaskStatus::active, 15),
    make("Wed", wednesday, 0, TaskStatus::pending, 10),
    make("Before the week", lastSunday, 0),
    make("After the week", nextMonday, 0),
    make("Someday", std::nullopt, 3),
    make("Someday done", std::nullopt, 1, TaskStatus::completed),
    make("Someday archived", std::nullopt, 0, TaskStatus::archived),
};

// Each day holds what the day's own queue and workload rules give over the
// whole list, whichever days are asked for and in whatever order.
TEST(WeekPlan, EachDayIsItsQueueAndWorkloadOverTheWholeList) {
    const std::vector<std::vector<LocalDay>> weeks = {
        {monday, tuesday, wednesday},
        {wednesday, monday}, // a gap and another order: Tuesday's task is left out
        {nextMonday},
    };
    for (const std::vector<LocalDay>& days : weeks) {
        const WeekPlan plan = WeekPlan::of(tasks, days);
        ASSERT_EQ(plan.days.size(), days.size());
        for (std::size_t i = 0; i < days.size(); ++i) {
            EXPECT_EQ(plan.days[i].day, days[i]);
            EXPECT_EQ(plan.days[i].queue, PlannerEngine::queueTasks(tasks, days[i]));
            EXPECT_EQ(plan.days[i].workload, PlannerEngine::workload(tasks, days[i]));
        }
    }
    const WeekPlan plan = WeekPlan::of(tasks, {monday, tuesday, wednesday});
    EXPECT_EQ(titles(plan.days[0].queue),
              (std::vector<std::string>{"Mon first", "Mon second", "Mon done"}));
    // Two open Monday tasks with estimates 20 + 30 = 50; the completed 45 and archived 60 count
    // for nothing.
    EXPECT_EQ(plan.days[0].workload, (WorkloadSummary{2, 50}));
    // The active Wednesday task at position 7 comes before the pending one at 0.
    EXPECT_EQ(titles(plan.days[2].queue), (std::vector<std::string>{"Wed active", "Wed"}));
}

TEST(WeekPlan, UnscheduledTasksKeepListOrderWithoutArchivedOnes) {
    for (const std::vector<LocalDay>& days :
         {std::vector<LocalDay>{monday, tuesday}, std::vector<LocalDay>{}}) {
        const WeekPlan plan = WeekPlan::of(tasks, days);
        // List order, not manual position (3 before 1), and the archived one is left out,
        // whichever days are asked.
        EXPECT_EQ(titles(plan.unscheduled), (std::vector<std::string>{"Someday", "Someday done"}));
    }
    EXPECT_TRUE(WeekPlan::of(tasks, {}).days.empty());

    // A stored day that names no calendar day goes with them, in list
    // order, though a calendar would roll it over into the week shown.
    const std::vector<FocusTask> undated = {
        make("On Tuesday", tuesday, 0), make("March 0", LocalDay{2026, 3, 0}, 0),
        make("Someday", std::nullopt, 0), make("February 31", LocalDay{2026, 2, 31}, 0),
        make("Far away", LocalDay{99999999999, 1, 1}, 0)};
    const WeekPlan plan = WeekPlan::of(undated, {monday, tuesday, wednesday});
    EXPECT_EQ(titles(plan.unscheduled),
              (std::vector<std::string>{"March 0", "Someday", "February 31", "Far away"}));
    // Only the real Tuesday task reaches Tuesday's queue.
    EXPECT_EQ(titles(plan.days[1].queue), (std::vector<std::string>{"On Tuesday"}));
    EXPECT_TRUE(plan.days[0].queue.empty());
    // An empty list gives each asked day with an empty queue, default workload and no unscheduled
    // tasks.
    EXPECT_EQ(WeekPlan::of({}, {monday}), (WeekPlan{.days = {{.day = monday}}}));
}

} // namespace
} // namespace kestrelane
