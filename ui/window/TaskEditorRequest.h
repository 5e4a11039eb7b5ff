#pragma once

#include "app/TaskActions.h"
#include "app/TaskEditorInput.h"
#include "core/model/FocusTask.h"
#include "core/planning/TimeSpent.h"

#include <functional>

namespace kestrelane {

// What the editor sheet gives the task editor (Pages.h).
struct TaskEditorRequest {
    // The task, the groups, the clock and the calendar (taskEditorInput).
    TaskEditorInput input;
    // Saves the edited task: starts model.tasks().saveTask(edited, timeSpent) and
    // returns at once. A failure reaches the main window's alert.
    std::function<void(const FocusTask& edited, TimeSpent timeSpent)> onSave;
    // Closes the sheet; the model's selectedTask becomes none.
    std::function<void()> dismiss;
};

} // namespace kestrelane
