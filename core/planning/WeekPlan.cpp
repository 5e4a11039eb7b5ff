#include "core/planning/WeekPlan.h"

#include "core/planning/PlannerEngine.h"

#include <algorithm>
#include <cstddef>

namespace kestrelane {

WeekPlan WeekPlan::of(const std::vector<FocusTask>& tasks, const std::vector<LocalDay>& days) {
    // One pass over the tasks finds the week's tasks and the unscheduled ones;
    // each day's few are then put in queue order.
    WeekPlan plan;
    std::vector<std::vector<FocusTask>> perDay(days.size());
    const auto [first, last] = std::minmax_element(days.begin(), days.end());
    for (const FocusTask& task : tasks) {
        if (task.status == TaskStatus::archived) {
            continue;
        }
        // A stored day that names no calendar day shows in no column: the
        // task is listed with the unscheduled ones, where it can be moved.
        if (!task.plannedDay || !task.plannedDay->namesCalendarDay()) {
            plan.unscheduled.push_back(task);
            continue;
        }
        const LocalDay& day = *task.plannedDay;
        if (days.empty() || day < *first || *last < day) {
            continue;
        }
        const auto at = std::find(days.begin(), days.end(), day);
        if (at != days.end()) {
            perDay[static_cast<std::size_t>(at - days.begin())].push_back(task);
        }
    }

    plan.days.reserve(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        plan.days.push_back({.day = days[i],
                             .queue = PlannerEngine::queueTasks(perDay[i], days[i]),
                             .workload = PlannerEngine::workload(perDay[i], days[i])});
    }
    return plan;
}

} // namespace kestrelane
