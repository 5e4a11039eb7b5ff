/*
 * Implements the day-queue rules as stateless functions. queueTasks, reorder and orderedTasks each
 * filter the caller's list with a predicate and sort the copy with queueOrder through sortedQueue.
 * workload and nextManualPosition scan the list directly instead. reorder builds the movable
 * queue, moves one task within it and writes the resulting indices back as manual positions on a
 * copy of the whole list. The input list is never modified; every function returns new values.
 */
#include "core/planning/PlannerEngine.h"

#include "core/model/FocusTask.h"
#include "core/support/CheckedMath.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace kestrelane {

namespace {

// A task without a planned day belongs to no day.
bool belongsTo(const FocusTask& task, const LocalDay& day) {
    return task.plannedDay && *task.plannedDay == day;
}

// Whether `a` comes before `b` in a day's queue; the first rule that decides wins.
bool queueOrder(const FocusTask& a, const FocusTask& b) {
    // The active task comes first even when another task has a smaller manual position.
    const bool aActive = a.status == TaskStatus::active;
    const bool bActive = b.status == TaskStatus::active;
    if (aActive != bActive) {
        return aActive;
    }
    const bool aCompleted = a.status == TaskStatus::completed;
    const bool bCompleted = b.status == TaskStatus::completed;
    // When exactly one of the two is completed, the other one comes first.
    if (aCompleted != bCompleted) {
        return bCompleted;
    }
    if (a.manualPosition != b.manualPosition) {
        return a.manualPosition < b.manualPosition;
    }
    if (rank(a.priority) != rank(b.priority)) {
        return rank(a.priority) < rank(b.priority);
    }
    // Equal creation times make neither task come first, so stable_sort keeps them in input order.
    return a.createdAt < b.createdAt;
}

template <class Keep>
std::vector<FocusTask> sortedQueue(const std::vector<FocusTask>& tasks, Keep keep) {
    std::vector<FocusTask> queue;
    std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(queue), keep);
    std::stable_sort(queue.begin(), queue.end(), queueOrder);
    return queue;
}

// Gives the index of the first task with that id, so later duplicates are never found.
std::optional<std::size_t> indexOf(const std::vector<FocusTask>& tasks, const Uuid& id) {
    const auto it =
        std::find_if(tasks.begin(), tasks.end(), [&](const FocusTask& t) { return t.id == id; });
    if (it == tasks.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - tasks.begin());
}

} // namespace

std::vector<FocusTask> PlannerEngine::queueTasks(const std::vector<FocusTask>& tasks,
                                                 const LocalDay& day) {
    return sortedQueue(tasks, [&](const FocusTask& task) {
        // Completed tasks stay in this queue, and queueOrder puts them at the end.
        return belongsTo(task, day) && task.status != TaskStatus::archived;
    });
}

std::vector<FocusTask> PlannerEngine::reorder(const std::vector<FocusTask>& tasks,
                                              const Uuid& taskID, const Uuid& to,
                                              const LocalDay& day) {
    // Only open tasks can move, so completed tasks keep their manual positions and take no part in
    // the renumbering.
    std::vector<FocusTask> movable = sortedQueue(
        tasks, [&](const FocusTask& task) { return belongsTo(task, day) && isOpen(task.status); });
    const auto from = indexOf(movable, taskID);
    if (!from) {
        return tasks;
    }
    const auto target = indexOf(movable, to);
    if (!target || *target == *from) {
        return tasks;
    }
    // Example with movable A,B,C,D. Dragging B (index 1) onto D (index 3) erases B to leave A,C,D,
    // then inserts it at 3, giving A,C,D,B. Dragging D onto B erases D and inserts it at 1, giving
    // A,D,B,C.
    FocusTask dragged = std::move(movable[*from]);
    movable.erase(movable.begin() + static_cast<std::ptrdiff_t>(*from));
    const std::size_t insertion = std::min(*target, movable.size());
    movable.insert(movable.begin() + static_cast<std::ptrdiff_t>(insertion), std::move(dragged));

    // Each new position goes to the first task in the list with that id.
    std::unordered_map<Uuid, std::int64_t> positions;
    for (std::size_t position = 0; position < movable.size(); ++position) {
        positions[movable[position].id] = static_cast<std::int64_t>(position);
    }
    // Working on a copy of the whole list keeps tasks of other days, and completed ones, exactly
    // as given.
    std::vector<FocusTask> result = tasks;
    for (FocusTask& task : result) {
        if (const auto it = positions.find(task.id); it != positions.end()) {
            task.manualPosition = it->second;
            // Removing the entry is what leaves a later task with the same id untouched.
            positions.erase(it);
        }
    }
    return result;
}

std::vector<FocusTask> PlannerEngine::orderedTasks(const std::vector<FocusTask>& tasks,
                                                   const LocalDay& day, Instant now,
                                                   const Calendar& /*calendar*/) {
    return sortedQueue(tasks, [&](const FocusTask& task) {
        // A task scheduled for later is left out until its start, even when it would sort first.
        return belongsTo(task, day) && isOpen(task.status) &&
               (!task.scheduledStart || *task.scheduledStart <= now);
    });
}

std::optional<FocusTask> PlannerEngine::nextTask(const std::vector<FocusTask>& tasks,
                                                 const LocalDay& day, Instant now,
                                                 const Calendar& calendar) {
    std::vector<FocusTask> ordered = orderedTasks(tasks, day, now, calendar);
    if (ordered.empty()) {
        return std::nullopt;
    }
    return std::move(ordered.front());
}

WorkloadSummary PlannerEngine::workload(const std::vector<FocusTask>& tasks, const LocalDay& day) {
    WorkloadSummary summary;
    for (const FocusTask& task : tasks) {
        if (belongsTo(task, day) && isOpen(task.status)) {
            // Only open tasks add to the workload; completed and archived tasks do not.
            summary.add(task);
        }
    }
    return summary;
}

std::int64_t PlannerEngine::nextManualPosition(const std::vector<FocusTask>& tasks,
                                               const std::optional<LocalDay>& day,
                                               TaskPriority /*priority*/) {
    std::optional<std::int64_t> largest;
    for (const FocusTask& task : tasks) {
        // Completed tasks' positions are ignored, so a number freed by a completion can be handed
        // out again.
        if (isOpen(task.status) && task.plannedDay == day) {
            // value_or seeds the first match with its own position, so a list of only negative
            // positions keeps its true largest value instead of being compared against a fixed
            // start.
            largest = std::max(largest.value_or(task.manualPosition), task.manualPosition);
        }
    }
    // Example: positions 0, 4 and 2 give 5. No open tasks give -1 + 1 = 0.
    return saturatingAdd(largest.value_or(-1), 1);
}

} // namespace kestrelane
