#pragma once

#include "core/model/DomainGroup.h"
#include "core/model/FocusTask.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <vector>

namespace kestrelane {

class AppModel;

// What the task editor opens with, taken from the model when it opens: the
// task, the blocking groups it may offer (the engine's groups then), and the
// model's clock and calendar, which give the start offered to a task that
// has none and the "Start" picker's wall clock and locale (TaskDraft::of).
struct TaskEditorInput {
    FocusTask task;
    std::vector<DomainGroup> groups;
    Instant now;
    Calendar calendar = Calendar::gregorianUTC();
};

TaskEditorInput taskEditorInput(const AppModel& model, FocusTask task);

} // namespace kestrelane
