#pragma once

#include "core/model/LocalDay.h"
#include "core/model/TaskPriority.h"
#include "core/planning/WorkloadSummary.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrelane {

struct FocusTask;

// The rules of one day's queue, as pure functions over the caller's task list:
// which tasks belong to a day, their order, the drag-and-drop reorder, the next
// task, the day's workload and the position of a task joining the day. Nothing
// is cached or written; persisting a result is the caller's business.
//
// Queue order: the active task first; completed tasks last; otherwise the
// smaller manual position, then the more urgent priority, then the earlier
// creation time. Tasks equal under all of these keep their input order.
class PlannerEngine {
public:
    PlannerEngine() = delete;

    // The day's tasks that are not archived (completed ones included, at the
    // end), in queue order.
    static std::vector<FocusTask> queueTasks(const std::vector<FocusTask>& tasks,
                                             const LocalDay& day);

    // Drops the task `taskID` on the task `to` within the day's movable tasks
    // (its queue without completed tasks): dragging down places it just after
    // the target, dragging up just before. Returns the whole list with the
    // movable tasks renumbered 0, 1, 2, ... in their new order and nothing else
    // changed, or the list unchanged when either task is not movable on that
    // day or both are the same.
    static std::vector<FocusTask> reorder(const std::vector<FocusTask>& tasks, const Uuid& taskID,
                                          const Uuid& to, const LocalDay& day);

    // The day's open tasks whose scheduled start is absent or not later than
    // `now`, in queue order. The calendar is not used.
    static std::vector<FocusTask> orderedTasks(const std::vector<FocusTask>& tasks,
                                               const LocalDay& day, Instant now,
                                               const Calendar& calendar);
    // The first of orderedTasks, or none.
    static std::optional<FocusTask> nextTask(const std::vector<FocusTask>& tasks,
                                             const LocalDay& day, Instant now,
                                             const Calendar& calendar);

    // The number of the day's open tasks and the sum of their estimates
    // (clamped to the 64-bit range rather than overflowing).
    static WorkloadSummary workload(const std::vector<FocusTask>& tasks, const LocalDay& day);

    // One more than the largest manual position among the open tasks planned
    // for `day` (the unscheduled ones when `day` is none); 0 when there are
    // none. The priority does not change the result. A day whose largest
    // position is already the largest 64-bit value gets that value again
    // rather than overflowing: the new task then sorts among its equals by
    // priority and creation time.
    static std::int64_t nextManualPosition(const std::vector<FocusTask>& tasks,
                                           const std::optional<LocalDay>& day,
                                           TaskPriority priority);
};

} // namespace kestrelane
