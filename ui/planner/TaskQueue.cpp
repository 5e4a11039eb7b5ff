#include "ui/planner/TaskQueue.h"

#include "app/AppModel.h"
#include "app/FutureChain.h"
#include "app/TodayPage.h"
#include "core/model/FocusTask.h"
#include "ui/planner/TaskRow.h"
#include "ui/toolkit/Announcement.h"
#include "ui/toolkit/ClickGuard.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/FocusHandOver.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/ScreenOrder.h"
#include "ui/toolkit/StaleHover.h"
#include "ui/toolkit/Tone.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrelane {

namespace {

constexpr int spacing = 10;

// Showing a widget lays out each of its visible ancestors at once, so rows
// shown one by one would lay the page out once per row (hundreds of times
// when a busy day opens). While this lives, the layout of the rows' widget
// waits; the rows are then laid out together, once, at the next turn of the
// event loop.
class HeldLayout {
public:
    explicit HeldLayout(QLayout* layout) : layout_(layout), enabled_(layout->isEnabled()) {
        layout_->setEnabled(false);
    }
    ~HeldLayout() {
        layout_->setEnabled(enabled_);
        // A layout request is due (the rows' changes asked for one).
        layout_->invalidate();
    }
    HeldLayout(const HeldLayout&) = delete;
    HeldLayout& operator=(const HeldLayout&) = delete;

private:
    QLayout* layout_;
    bool enabled_;
};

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

    open_.layout = new QVBoxLayout;
    open_.layout->setSpacing(spacing);
    open_.reorderable = true;
    stack->addLayout(open_.layout);

    done_.layout = completed_->contentLayout();
    done_.layout->setSpacing(spacing);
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
    sync(open_, queue->open);
    sync(done_, queue->done);
    completed_->setTitle(queue->completedTitle);
    completed_->setVisible(!queue->done.empty());
    // Read and tabbed through in the order shown, also after a reorder.
    keepScreenOrder(widgetsInLayoutOrder(done_.layout));
    keepScreenOrder(widgetsInLayoutOrder(layout()));
}

void TaskQueue::sync(RowList& list, const std::vector<QueueRow>& rows) {
    std::unordered_map<Uuid, TaskRow*> byID;
    std::vector<TaskRow*> order;
    byID.reserve(rows.size());
    order.reserve(rows.size());
    for (const QueueRow& shown : rows) {
        const FocusTask* task = &shown.task;
        TaskRow* row = nullptr;
        if (const auto found = list.byID.find(task->id); found != list.byID.end()) {
            row = found->second;
            list.byID.erase(found);
        } else if (!byID.contains(task->id)) {
            if (list.spare.empty()) {
                // Made in its place (moved in, it would resolve its palette
                // and fonts again).
                row = new TaskRow(list.reorderable, list.layout->parentWidget());
                wire(row);
                if (list.reorderable) {
                    connect(row, &TaskRow::moveRequested, this,
                            [this, row](int step) { moveRow(row, step); });
                }
            } else {
                row = list.spare.back();
                list.spare.pop_back();
            }
        } else {
            continue; // a second task with the same id: one row per id
        }
        row->display(shown);
        byID.emplace(task->id, row);
        order.push_back(row);
    }
    for (const auto& [id, row] : list.byID) {
        handOverFocus(row, successorOf(list, row, byID));
        list.layout->removeWidget(row);
        retire(list, row);
    }
    list.byID = std::move(byID);
    if (order != list.order) {
        guard_->contentChanged();
        const HeldLayout held(list.layout->parentWidget()->layout());
        // Only the rows that moved are taken out and put back.
        for (size_t i = 0; i < order.size(); ++i) {
            TaskRow* row = order[i];
            if (list.layout->indexOf(row) != static_cast<int>(i)) {
                list.layout->removeWidget(row);
                list.layout->insertWidget(static_cast<int>(i), row);
            }
            if (row->isHidden()) {
                row->show();
            }
        }
        list.order = std::move(order);
        // Rows move under a still pointer (after a drop, say) once laid out:
        // the one it was over must not keep its hover look.
        QMetaObject::invokeMethod(
            this, [this] { clearStaleHover(this); }, Qt::QueuedConnection);
    }
}

QWidget* TaskQueue::successorOf(const RowList& list, const TaskRow* leaving,
                                const std::unordered_map<Uuid, TaskRow*>& staying) {
    // The row that slides into its place (the next one that stays), else the
    // one above it: its done button, or its edit button where that is off.
    const auto at = std::find(list.order.begin(), list.order.end(), leaving);
    if (at == list.order.end()) {
        return nullptr;
    }
    const auto stays = [&](const TaskRow* row) {
        const auto found = staying.find(row->task().id);
        return found != staying.end() && found->second == row;
    };
    const TaskRow* successor = nullptr;
    if (const auto below = std::find_if(std::next(at), list.order.end(), stays);
        below != list.order.end()) {
        successor = *below;
    } else if (const auto above =
                   std::find_if(std::make_reverse_iterator(at), list.order.rend(), stays);
               above != list.order.rend()) {
        successor = *above;
    }
    if (!successor) {
        return nullptr;
    }
    return successor->doneButton()->isEnabled() ? static_cast<QWidget*>(successor->doneButton())
                                                : successor->editButton();
}

void TaskQueue::wire(TaskRow* row) {
    guard_->guard(row->doneButton());
    guard_->guard(row->editButton());
    // Each asks with the copy of the task the row shows when it is asked.
    connect(row, &TaskRow::completeRequested, this,
            [this, row] { model_.completeTask(row->task()); });
    connect(row, &TaskRow::editRequested, this,
            [this, row] { model_.setSelectedTask(row->task()); });
    connect(row, &TaskRow::reorderRequested, this,
            [this, row](const Uuid& moved) { model_.reorderTask(moved, row->task().id); });
}

void TaskQueue::moveRow(TaskRow* row, int step) {
    // As a drop on the neighbour: the row takes its place.
    const auto at = std::find(open_.order.begin(), open_.order.end(), row);
    if (at == open_.order.end()) {
        return;
    }
    const auto index = (at - open_.order.begin()) + step;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(open_.order.size())) {
        return;
    }
    const Uuid moved = row->task().id;
    whenFinished(model_.reorderTask(moved, open_.order[static_cast<std::size_t>(index)]->task().id),
                 this, [this, moved](const QFuture<void>&) { announcePlace(moved); });
}

void TaskQueue::announcePlace(const Uuid& task) {
    // The rows as the model now has them.
    refresh();
    const auto at = std::find_if(open_.order.begin(), open_.order.end(),
                                 [&](const TaskRow* row) { return row->task().id == task; });
    if (at == open_.order.end()) {
        return;
    }
    // Told where the screen reader listens: the control in the row that has
    // the focus, else the row.
    TaskRow* row = *at;
    QWidget* focused = QApplication::focusWidget();
    announce(focused && row->isAncestorOf(focused) ? focused : row,
             queuePlaceText(static_cast<std::int64_t>(at - open_.order.begin()) + 1,
                            static_cast<std::int64_t>(open_.order.size())));
}

void TaskQueue::retire(RowList& list, TaskRow* row) {
    row->hide();
    if (row->isDragging()) {
        // Its drag is still running (in its own event loop): the row goes
        // once the drag has ended.
        connect(row, &TaskRow::dragFinished, row, &QObject::deleteLater);
        return;
    }
    // Kept for the next task to show: switching back to a busy day then
    // fills rows instead of building them.
    list.spare.push_back(row);
}

} // namespace kestrelane
