#include "ui/planner/TaskQueue.h"

#include "app/AppModel.h"
#include "app/FutureChain.h"
#include "app/TaskActions.h"
#include "app/TodayPage.h"
#include "core/model/FocusTask.h"
#include "ui/planner/TaskRow.h"
#include "ui/toolkit/Announcement.h"
#include "ui/toolkit/ClickGuard.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Tone.h"

#include <QApplication>
#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrelane {

namespace {

constexpr int spacing = 10;

// The completed tasks' group, label included, in the secondary colour.
class CompletedGroup final : public DisclosureGroup {
public:
    CompletedGroup() : DisclosureGroup(QString()) { applyTone(); }

protected:
    void changeEvent(QEvent* event) override {
        DisclosureGroup::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) {
            applyTone();
        }
    }

private:
    void applyTone() {
        QPalette tinted = header()->palette();
        const QColor secondary = toneColor(Tone::secondary, palette());
        if (tinted.color(QPalette::ButtonText) == secondary) {
            return;
        }
        tinted.setColor(QPalette::ButtonText, secondary);
        tinted.setColor(QPalette::WindowText, secondary);
        header()->setPalette(tinted);
    }
};

} // namespace

TaskQueue::TaskQueue(AppModel& model, const TodayPageModel& page, QWidget* parent)
    : QWidget(parent), model_(model), page_(page),
      heading_(new Label(QStringLiteral("Your queue"), TextStyle::headline)),
      completed_(new CompletedGroup), guard_(new ClickGuard(this)) {
    // Its height follows its rows' wrapping, not its size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    stack->addWidget(heading_);

    auto* open = new QVBoxLayout;
    open->setSpacing(spacing);
    stack->addLayout(open);
    open_ = std::make_unique<Rows>(open, 0, rowParts(true));

    completed_->contentLayout()->setSpacing(spacing);
    done_ = std::make_unique<Rows>(completed_->contentLayout(), 0, rowParts(false));
    stack->addWidget(completed_);
    completed_->hide();
    // The rows come with the first refresh(), once the queue has its place
    // in the page: rows made before would all be moved into it again.
}

void TaskQueue::refresh() {
    const std::optional<TodayQueue> queue = page_.queueSince(shown_);
    if (!queue) {
        return;
    }
    const bool openMoved = open_->setRows(queue->open);
    const bool doneMoved = done_->setRows(queue->done);
    if (openMoved || doneMoved) {
        guard_->contentChanged();
    }
    completed_->setTitle(queue->completedTitle);
    completed_->setVisible(!queue->done.empty());
}

TaskQueue::Rows::Parts TaskQueue::rowParts(bool reorderable) {
    return {
        .make =
            [this, reorderable](QWidget* parent) {
                auto* row = new TaskRow(reorderable, parent);
                wire(row);
                if (reorderable) {
                    connect(row, &TaskRow::moveRequested, this,
                            [this, row](int step) { moveRow(row, step); });
                }
                return row;
            },
        .display = [](TaskRow& row, const QueueRow& shown) { row.display(shown); },
        // Its done button, or its edit button where that is off.
        .focusTarget = [](TaskRow& row) -> QWidget* {
            return row.doneButton()->isEnabled() ? static_cast<QWidget*>(row.doneButton())
                                                 : row.editButton();
        },
        // Kept for the next tasks to show: switching back to a busy day then
        // fills rows instead of building them. A row whose drag still runs
        // (in its own event loop) waits for the drag to end.
        .reusable = [](const TaskRow& row) { return !row.isDragging(); },
    };
}

void TaskQueue::wire(TaskRow* row) {
    guard_->guard(row->doneButton());
    guard_->guard(row->editButton());
    // Each asks with the copy of the task the row shows when it is asked.
    connect(row, &TaskRow::completeRequested, this,
            [this, row] { model_.tasks().completeTask(row->task()); });
    connect(row, &TaskRow::editRequested, this,
            [this, row] { model_.setSelectedTask(row->task()); });
    connect(row, &TaskRow::reorderRequested, this,
            [this, row](const Uuid& moved) { model_.tasks().reorderTask(moved, row->task().id); });
}

void TaskQueue::moveRow(TaskRow* row, int step) {
    // As a drop on the neighbour: the row takes its place.
    const std::vector<TaskRow*>& rows = open_->widgets();
    const auto at = std::find(rows.begin(), rows.end(), row);
    if (at == rows.end()) {
        return;
    }
    const auto index = (at - rows.begin()) + step;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(rows.size())) {
        return;
    }
    const Uuid moved = row->task().id;
    whenFinished(
        model_.tasks().reorderTask(moved, rows[static_cast<std::size_t>(index)]->task().id), this,
        [this, moved](const QFuture<void>&) { announcePlace(moved); });
}

void TaskQueue::announcePlace(const Uuid& task) {
    // The rows as the model now has them.
    refresh();
    const std::optional<int> place = open_->model().rowOf(task);
    if (!place) {
        return;
    }
    // Told where the screen reader listens: the control in the row that has
    // the focus, else the row.
    TaskRow* row = open_->widgets()[static_cast<std::size_t>(*place)];
    QWidget* focused = QApplication::focusWidget();
    announce(focused && row->isAncestorOf(focused) ? focused : row,
             queuePlaceText(*place + 1, open_->model().rowCount()));
}

} // namespace kestrelane
