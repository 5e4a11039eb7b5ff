/*
 * Maps each destination to a newly built page parented to `parent`, and builds the task editor
 * view from a request. Only the data-safety page takes the view context. The editor receives the
 * request's groups and both callbacks by move.
 */
#include "ui/window/Pages.h"

#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/dashboard/PairedDevicesView.h"
#include "ui/planner/ReviewView.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekView.h"
#include "ui/window/TaskEditorRequest.h"

namespace kestrelane {

QWidget* makePage(Destination destination, AppModel& model, ViewContext& context, QWidget* parent) {
    // Each call builds a fresh widget; the caller owns its lifetime through `parent`.
    switch (destination.value()) {
    case Destination::today:
        return new TodayView(model, parent);

    case Destination::week:
        return new WeekView(model, parent);

    case Destination::review:
        return new ReviewView(model, parent);

    case Destination::blocking:
        return new BlockingDashboardView(model, parent);

    case Destination::devices:
        return new PairedDevicesView(model, parent);

    case Destination::dataSafety:
        return new DataSafetyView(model, context, parent);
    }
    // A destination is always one of the cases above.
    Q_UNREACHABLE();
    return nullptr;
}

// The request is taken by value, so its groups and callbacks can be moved into the view; the
// context goes unused.
QWidget* makeTaskEditor(TaskEditorRequest request, ViewContext& /*context*/, QWidget* parent) {
    TaskEditorInput& input = request.input;
    return new TaskEditorView(input.task, std::move(input.groups), std::move(request.onSave),
                              std::move(request.dismiss), input.now, input.calendar, parent);
}

} // namespace kestrelane
