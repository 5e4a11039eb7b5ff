#pragma once

// The seam between the main window and the pages and the task editor.
//
// The main window builds the page of the selected destination when the user
// navigates to it, keeps it while it is shown, and destroys it when another
// destination is chosen; a heartbeat never rebuilds it. A page therefore:
//   - builds its widgets once, in its constructor, from the model's current
//     values;
//   - follows its page model (app/PageModel.h), which fires only for the
//     values the page shows, with an UpdateCoalescer
//     (toolkit/UpdateCoalescer.h), and updates its widgets in place (rows
//     keyed by id, text set only when it differs);
//   - calls model actions without waiting for their futures.
//
// makePage() builds each destination's page (the planner pages live in
// ui/planner, the others in ui/dashboard); makeTaskEditor() builds the
// editor sheet's content.

#include "app/AppTypes.h"
#include "ui/toolkit/ViewContext.h"

class QWidget;

namespace kestrelane {

class AppModel;
struct TaskEditorRequest;

// The page of `destination`, a child of `parent`.
QWidget* makePage(Destination destination, AppModel& model, ViewContext& context, QWidget* parent);

// The content of the editor sheet (TaskEditorRequest.h), a child of `parent`
// (the sheet).
QWidget* makeTaskEditor(TaskEditorRequest request, ViewContext& context, QWidget* parent);

} // namespace kestrelane
