#pragma once

#include "core/model/DomainGroup.h"
#include "core/model/FocusTask.h"
#include "core/planning/TimeSpent.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <functional>
#include <vector>

namespace kestrelane {

// What the editor sheet gives the task editor (Pages.h).
struct TaskEditorRequest {
    // The task to edit (the model's selectedTask when the sheet was built).
    FocusTask task;
    // The blocking groups it may offer (the engine's groups at that moment).
    std::vector<DomainGroup> groups;
    // Saves the edited task: starts model.saveTask(edited, timeSpent) and
    // returns at once. A failure reaches the main window's alert.
    std::function<void(const FocusTask& edited, TimeSpent timeSpent)> onSave;
    // Closes the sheet; the model's selectedTask becomes none.
    std::function<void()> dismiss;
    // The model's clock and calendar when the sheet was built: the start
    // offered to a task that has none, and the "Start" picker's wall clock
    // and locale.
    Instant now;
    Calendar calendar = Calendar::gregorianUTC();
};

} // namespace kestrelane
