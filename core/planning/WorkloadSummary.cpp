#include "WorkloadSummary.h"

#include "model/FocusTask.h"
#include "support/CheckedMath.h"

namespace kestrelane {

void WorkloadSummary::add(const FocusTask& task) {
    taskCount = saturatingAdd(taskCount, 1);
    estimatedMinutes = saturatingAdd(estimatedMinutes, task.estimatedMinutes.value_or(0));
}

} // namespace kestrelane
