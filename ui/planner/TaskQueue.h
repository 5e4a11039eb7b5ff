#pragma once

#include "app/TodayPageModel.h"
#include "core/support/Uuid.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QVBoxLayout;

namespace kestrelane {

class AppModel;
class ClickGuard;
class DisclosureGroup;
struct FocusTask;
class Label;
class TaskRow;
struct QueueRow;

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
    const std::vector<TaskRow*>& openRows() const { return open_.order; }
    const std::vector<TaskRow*>& completedRows() const { return done_.order; }
    ClickGuard* clickGuard() const { return guard_; }

private:
    // One list of rows, keyed by task id, in the order shown.
    struct RowList {
        QVBoxLayout* layout = nullptr;
        bool reorderable = false;
        std::unordered_map<Uuid, TaskRow*> byID;
        std::vector<TaskRow*> order;
        // Rows no longer shown, hidden and out of the layout, for reuse.
        std::vector<TaskRow*> spare;
    };

    void sync(RowList& list, const std::vector<QueueRow>& rows);
    // Passes what a row asks on to the model.
    void wire(TaskRow* row);
    // Moves an open row `step` places, as a drop on its neighbour would.
    void moveRow(TaskRow* row, int step);
    void retire(RowList& list, TaskRow* row);
    // Where the focus in `leaving` goes: the row that takes its place.
    static QWidget* successorOf(const RowList& list, const TaskRow* leaving,
                                const std::unordered_map<Uuid, TaskRow*>& staying);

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
    RowList open_;
    RowList done_;
    ClickGuard* guard_;
};

} // namespace kestrelane
