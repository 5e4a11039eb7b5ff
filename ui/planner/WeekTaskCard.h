#pragma once

#include <QFont>
#include <QFrame>
#include <QPoint>
#include <memory>

class QMenu;
class QToolButton;

namespace kestrelane {

class ClampedLabel;
struct FocusTask;
class Label;
class PriorityBadge;
struct WeekRequests;

// A task's card on the Week page: the title (at most two lines), the priority
// badge with the estimate, and the "Move" menu (the seven days of the week
// shown, then "Unscheduled"), a menu button for the keyboard and assistive
// technology alike. A click, Enter or the "Edit" accessibility action opens
// the task editor; dragging the card carries the task's id as
// plain text. The card keeps the copy of the task it shows and asks its page,
// through `requests`, to act on it.
class WeekTaskCard : public QFrame {
    Q_OBJECT

public:
    static constexpr int padding = 10;
    static constexpr int spacing = 7;
    static constexpr double radius = 11;
    // Below the rounded shape: room for its shadow.
    static constexpr int shadowRoom = 3;
    static constexpr int titleLines = 2;

    // The heights of a card's parts, the same for every card of a page.
    struct Metrics {
        QFont titleFont;
        int titleLine = 0;
        int detailRow = 0;
        int moveButton = 0;

        // Measured on a card that is never shown.
        static Metrics measure();
        // The rounded shape's height for a title of `lines` lines.
        int shapeHeight(int lines) const;
    };

    WeekTaskCard(std::shared_ptr<const WeekRequests> requests, const Metrics& metrics,
                 QWidget* parent = nullptr);
    ~WeekTaskCard() override;

    // Shows `task`, whose title takes `lines` lines; changes only what differs.
    void setTask(const FocusTask& task, int lines);
    const FocusTask& task() const { return *task_; }

    // Asks to open the editor on this card's task.
    void openEditor();
    // While the user drags the card or its menu is open, it must stay.
    bool isBusy() const;

    ClampedLabel* title() const { return title_; }
    PriorityBadge* badge() const { return badge_; }
    Label* minutes() const { return minutes_; }
    QToolButton* moveButton() const { return moveButton_; }
    // The "Move" menu (made now if it was not yet).
    QMenu* moveMenu();
    // Opens the "Move" menu below its button, as a click does; returns at
    // once, the menu open.
    void openMoveMenu();
    // Fills the "Move" menu from the page's week (done each time it opens).
    void populateMoveMenu();

signals:
    // A drag of this card ended (dropped or not).
    void dragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startDrag();
    QMenu* makeMoveMenu(QWidget* owner);

    std::shared_ptr<const WeekRequests> requests_;
    Metrics metrics_;
    // Held apart so that the card's users need not see the task record.
    std::unique_ptr<FocusTask> task_;
    int lines_ = 0;
    ClampedLabel* title_;
    QWidget* detailRow_;
    PriorityBadge* badge_;
    Label* minutes_;
    QToolButton* moveButton_;
    QMenu* moveMenu_ = nullptr;
    QPoint pressPosition_;
    bool pressed_ = false;
    bool dragging_ = false;
};

} // namespace kestrelane
