#pragma once

#include "core/support/Uuid.h"
#include "ui/planner/TintedPanel.h"

#include <QKeyCombination>
#include <QPoint>
#include <memory>
#include <optional>

class QHBoxLayout;
class QToolButton;

namespace kestrelane {

class ClampedLabel;
struct FocusTask;
class Label;
struct QueueRow;
class PriorityBadge;
class SymbolImage;
class SymbolLabel;

// One task of the day queue: the done button, the title over a detail line
// (priority badge, estimate, focused time of a completed task, bell of an
// enabled reminder) and the edit button, on a faint rounded fill.
//
// A reorderable row (an unfinished task) shows a drag handle, can be dragged
// (the payload is the task's id as upper-case UUID text) and takes drops: a
// dropped task id other than its own moves that task to this row's place in
// the queue. Drops without text, with text that is not a UUID or with the
// row's own id are refused and change nothing. Without a mouse, Alt+Up and
// Alt+Down (or the row's "Move up" and "Move down" accessibility actions) ask
// to move it one place; its tooltip (read as its description) says so.
//
// The row knows nothing of the model: what the user asks of its task comes
// out as signals, which its queue passes on with the copy the row shows.
class TaskRow : public TintedPanel {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr double cornerRadius = 12;
    static constexpr double fillOpacity = 0.035;

    explicit TaskRow(bool reorderable, QWidget* parent = nullptr);
    ~TaskRow() override;

    // Shows `row` (its task is the copy the row's actions pass).
    void display(const QueueRow& row);

    const FocusTask& task() const { return *task_; }
    bool isReorderable() const { return reorderable_; }
    // True while a drag started from this row runs.
    bool isDragging() const { return dragging_; }

    SymbolImage* handle() const { return handle_; }
    QToolButton* doneButton() const { return done_; }
    ClampedLabel* title() const { return title_; }
    PriorityBadge* badge() const { return badge_; }
    Label* minutes() const { return minutes_; }
    // Made when a task first needs them (a completed task's focused time, an
    // enabled reminder's bell): most rows of a busy day show neither.
    SymbolLabel* focused() const { return focused_; }
    SymbolImage* bell() const { return bell_; }
    QToolButton* editButton() const { return edit_; }

    // The accessibility actions of a reorderable row, and their keys (which
    // its tooltip names).
    static QString moveUpAction() { return QStringLiteral("Move up"); }
    static QString moveDownAction() { return QStringLiteral("Move down"); }
    static constexpr QKeyCombination moveUpKey{Qt::AltModifier, Qt::Key_Up};
    static constexpr QKeyCombination moveDownKey{Qt::AltModifier, Qt::Key_Down};

signals:
    // A drag from this row ended (dropped or cancelled).
    void dragFinished();
    // The user asked to move the row `step` places (-1 up, 1 down).
    void moveRequested(int step);
    // The done button was clicked.
    void completeRequested();
    // The edit button was clicked.
    void editRequested();
    // The task `moved` was dropped on this row: it asks for this row's place.
    void reorderRequested(const Uuid& moved);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void startDrag();
    // Puts a detail made later in its place: after `previous` in the detail
    // line, and before the edit button for assistive technology.
    void placeDetail(QWidget* detail, QWidget* previous);

    const bool reorderable_;
    // Held apart so that the row's users need not see the task record.
    std::unique_ptr<FocusTask> task_;
    bool shown_ = false;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;

    SymbolImage* handle_ = nullptr;
    QToolButton* done_;
    ClampedLabel* title_;
    PriorityBadge* badge_;
    Label* minutes_;
    SymbolLabel* focused_ = nullptr;
    SymbolImage* bell_ = nullptr;
    QToolButton* edit_;
    QHBoxLayout* details_;
};

} // namespace kestrelane
