#pragma once

#include "core/model/FocusTask.h"
#include "core/model/LocalDay.h"
#include "core/planning/WorkloadSummary.h"

#include <vector>

namespace kestrelane {

// One week of a task list as the week's overview shows it: each day's tasks in
// queue order with the day's workload (PlannerEngine::queueTasks and
// PlannerEngine::workload of that day), and the tasks planned for no day.
// Archived tasks appear nowhere. Made in one pass over the tasks.
struct WeekPlan {
    struct Day {
        LocalDay day;
        std::vector<FocusTask> queue;
        WorkloadSummary workload;

        bool operator==(const Day&) const = default;
    };

    // In the order of the days asked for.
    std::vector<Day> days;
    // The tasks without a day and those whose stored day names no calendar
    // day (LocalDay::namesCalendarDay), completed ones included, in the
    // order of the task list.
    std::vector<FocusTask> unscheduled;

    static WeekPlan of(const std::vector<FocusTask>& tasks, const std::vector<LocalDay>& days);

    bool operator==(const WeekPlan&) const = default;
};

} // namespace kestrelane
