#pragma once

// The seam between the main window and the pages and the task editor.
//
// The main window builds the page of the selected destination when the user
// navigates to it, keeps it while it is shown, and destroys it when another
// destination is chosen; a heartbeat never rebuilds it. A page therefore:
//   - builds its widgets once, in its constructor, from the model's current
//     values;
//   - follows the model with an UpdateCoalescer (toolkit/UpdateCoalescer.h)
//     and updates its widgets in place (rows keyed by id, text set only when
//     it differs);
//   - calls model actions without waiting for their futures.
//
// makePage() builds each destination's page (the planner pages live in
// ui/planner, the others in ui/dashboard); makeTaskEditor() builds the
// editor sheet's content.

#include "AppTypes.h"
#include "model/DomainGroup.h"
#include "model/FocusTask.h"
#include "planning/TimeSpent.h"
#include "toolkit/ViewContext.h"

#include <functional>
#include <vector>

class QWidget;

namespace kestrelane {

class AppModel;

// The page of `destination`, a child of `parent`.
QWidget* makePage(Destination destination, AppModel& model, ViewContext& context, QWidget* parent);

// What the editor sheet gives the task editor.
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
};

// The content of the editor sheet, a child of `parent` (the sheet).
QWidget* makeTaskEditor(TaskEditorRequest request, AppModel& model, ViewContext& context,
                        QWidget* parent);

} // namespace kestrelane
