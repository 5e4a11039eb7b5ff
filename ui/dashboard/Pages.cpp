/*
 * Builds the widget for each destination and the task editor's content, each as a child of the
 * given parent.
 */
#include "Pages.h"

#include "BlockingDashboardView.h"
#include "DataSafetyView.h"
#include "PairedDevicesView.h"
#include "planner/ReviewView.h"
#include "planner/TaskEditorView.h"
#include "planner/TodayView.h"
#include "planner/WeekView.h"
#include "toolkit/Label.h"
#include "toolkit/PageFrame.h"

namespace kestrelane {

// Frame with only a header titled by the destination's raw value, its subtitle hidden.
QWidget* makePlaceholderPage(Destination destination, QWidget* parent) {
    auto* frame = new PageFrame(PageFrameStyle::standard(), parent);
    auto* header = new PageHeader(qtext(destination.rawValue()), QString());
    header->subtitle()->hide();
    frame->addChild(header);
    return frame;
}

QWidget* makePage(Destination destination, AppModel& model, ViewContext& context, QWidget* parent) {
    (void)model;
    (void)context;
    // Each case returns, so control reaches the placeholder only for a value that matches none of
    // them.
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
    return makePlaceholderPage(destination, parent);
}

QWidget* makeTaskEditor(TaskEditorRequest request, AppModel& model, ViewContext& context,
                        QWidget* parent) {
    (void)context;
    // The model's current time, time zone and locale are read once, when the editor is built, and
    // handed to it as values.
    return new TaskEditorView(request.task, std::move(request.groups), std::move(request.onSave),
                              std::move(request.dismiss), model.now(),
                              model.calendar().timeZoneID(), model.localeName(), parent);
}

} // namespace kestrelane
