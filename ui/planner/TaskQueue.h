#pragma once

#include "app/TodayPage.h"
#include "app/TodayPageModel.h"
#include "core/support/Uuid.h"
#include "ui/toolkit/RowWidgets.h"

#include <QWidget>
#include <memory>
#include <vector>

namespace kestrelane {

class AppModel;
class ClickGuard;
class DisclosureGroup;
class Label;
class TaskRow;

// "Your queue": the selected day's unfinished tasks in queue order, which can
// be reordered by drag and drop (or Alt+Up and Alt+Down on a row), then the
// completed ones in a disclosure group "Completed (<n>)" that starts
// collapsed. Rows are keyed by task id and updated in place; a publication
// adds, removes and moves rows, it never rebuilds them. Rows that leave are
// kept hidden and shown again for the next tasks that come (another day's).
// Once rows have moved (a completed task left, the next slid up), a click on
// a row's button that follows within the double-click interval does nothing,
// and the focus in a row that goes moves to the row that takes its place. A
// row moved one place with Alt+Up or Alt+Down tells assistive technology its
// new place once it has moved.
class TaskQueue : public QWidget {
    Q_OBJECT

public:
    // Shows `page`'s queue and asks `model` for what the user does.
    TaskQueue(AppModel& model, const TodayPageModel& page, QWidget* parent = nullptr);

    // Follows the model's queue of the selected day (the first call shows
    // it).
    void refresh();

    Label* heading() const { return heading_; }
    DisclosureGroup* completedGroup() const { return completed_; }
    // The rows shown, in order.
    const std::vector<TaskRow*>& openRows() const { return open_->widgets(); }
    const std::vector<TaskRow*>& completedRows() const { return done_->widgets(); }
    ClickGuard* clickGuard() const { return guard_; }

private:
    // A task's row is known by the task's id.
    struct TaskKey {
        const Uuid& operator()(const QueueRow& row) const { return row.task.id; }
    };
    using Rows = RowWidgets<QueueRow, TaskRow, TaskKey>;

    // How the rows of a list are made, shown, focused and kept.
    Rows::Parts rowParts(bool reorderable);
    // Passes what a row asks on to the model.
    void wire(TaskRow* row);
    // Moves an open row `step` places, as a drop on its neighbour would.
    void moveRow(TaskRow* row, int step);

    // Tells assistive technology the place of the task's row, once the
    // model has taken the move asked of it (which may leave the row where it
    // is: the task in focus keeps the top).
    void announcePlace(const Uuid& task);

    AppModel& model_;
    const TodayPageModel& page_;
    // What the rows show.
    TodayPageModel::QueueStamp shown_;
    Label* heading_;
    DisclosureGroup* completed_;
    std::unique_ptr<Rows> open_;
    std::unique_ptr<Rows> done_;
    ClickGuard* guard_;
};

} // namespace kestrelane
