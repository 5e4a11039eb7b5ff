/*
 * Counts one task into a day's workload, saturating both totals; a missing estimate adds zero
 * minutes.
 */
#include "core/planning/WorkloadSummary.h"

#include "core/model/FocusTask.h"
#include "core/support/CheckedMath.h"

namespace kestrelane {

void WorkloadSummary::add(const FocusTask& task) {
    taskCount = saturatingAdd(taskCount, 1);
    estimatedMinutes = saturatingAdd(estimatedMinutes, task.estimatedMinutes.value_or(0));
}

} // namespace kestrelane
