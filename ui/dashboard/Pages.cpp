#include "Pages.h"

#include "planner/ReviewView.h"
#include "planner/WeekView.h"
#include "toolkit/Label.h"
#include "toolkit/PageFrame.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrelane {

namespace {

// Stands in for the task editor until it exists: the title, Cancel and Save
// (which saves the task unchanged).
class PlaceholderTaskEditor final : public QWidget {
public:
    PlaceholderTaskEditor(TaskEditorRequest request, QWidget* parent)
        : QWidget(parent), request_(std::move(request)) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(20, 20, 20, 20);
        stack->setSpacing(16);
        stack->addWidget(new Label(QStringLiteral("Task details"), TextStyle::headline));
        auto* title = new Label(qtext(request_.task.title), TextStyle::title3);
        title->setWrapping(true);
        stack->addWidget(title);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        auto* save = new QPushButton(QStringLiteral("Save"));
        save->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        stack->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, [this] { request_.dismiss(); });
        connect(save, &QPushButton::clicked, this, [this] {
            request_.onSave(request_.task, AppModel::TimeSpent::keepStored);
            request_.dismiss();
        });
        setMinimumWidth(420);
    }

private:
    TaskEditorRequest request_;
};

} // namespace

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
    switch (destination.value()) {
    case Destination::today:
        return makePlaceholderPage(destination, parent);

    case Destination::week:
        return new WeekView(model, parent);

    case Destination::review:
        return new ReviewView(model, parent);

    case Destination::blocking:
        return makePlaceholderPage(destination, parent);

    case Destination::devices:
        return makePlaceholderPage(destination, parent);

    case Destination::dataSafety:
        return makePlaceholderPage(destination, parent);
    }
    return makePlaceholderPage(destination, parent);
}

QWidget* makeTaskEditor(TaskEditorRequest request, AppModel& model, ViewContext& context,
                        QWidget* parent) {
    (void)model;
    (void)context;
    return new PlaceholderTaskEditor(std::move(request), parent);
}

} // namespace kestrelane
