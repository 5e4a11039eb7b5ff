#pragma once

#include "core/model/LocalDay.h"
#include "core/support/Uuid.h"
#include "ui/planner/WeekCardDelegate.h"
#include "ui/planner/WeekCards.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMimeData;
class QScrollArea;
class QToolButton;

namespace kestrelane {

class Label;
class RowListView;
struct WeekRequests;

// One column of the Week page: a day's column (its label, its open estimated
// work, the button that opens the day on the Today page, its tasks in queue
// order) or the column of the unscheduled tasks. 210 wide and as tall as the
// page gives it: its head stays in place while its cards scroll beneath it
// (the wheel, a card taking the focus, the scroll bar), with room below the
// last one. The whole column takes drops of a task's id and asks to move the
// task to its day, or to unschedule it. What it and its cards ask goes to the
// page through `requests`.
//
// The cards are a list (a RowListView over WeekCards) named after the
// column: however many there are, assistive technology finds each, and only
// those on screen are drawn. A card's "Move" opens the column's menu of the
// week's days and "Unscheduled" for that card's task.
class WeekColumn : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 210;
    static constexpr int padding = 14;
    static constexpr int spacing = 10;
    // Free column kept below the last card.
    static constexpr int bottomRoom = 30;
    static constexpr double radius = 16;
    static constexpr int cardWidth = columnWidth - 2 * padding;
    static constexpr int titleWidth = cardWidth - 2 * WeekCardDelegate::padding;

    // A day's column, or the unscheduled column when `day` is none.
    WeekColumn(std::shared_ptr<const WeekRequests> requests,
               const WeekCardDelegate::Metrics& metrics, std::optional<LocalDay> day,
               QWidget* parent = nullptr);

    const std::optional<LocalDay>& day() const { return day_; }
    // A day column shows another day (the week changed).
    void setDay(const WeekDayHead& head);
    // A day column's open estimated work and whether it exceeds the daily
    // capacity (orange text and background).
    void setWorkload(const WeekDayLoad& load);
    bool isOverloaded() const { return overloaded_; }

    // The column's cards, in order.
    void setCards(std::vector<WeekCard> cards);
    // The ids of the column's tasks, in order.
    std::vector<Uuid> taskIDs() const;
    // The row of a task's card; none when the column does not hold it.
    std::optional<int> rowOf(const Uuid& id) const;
    // Puts the keyboard focus on a task's card (scrolled into view); false
    // when the column does not hold it.
    bool focusCard(const Uuid& id);

    // Opens the "Move" menu of the card in `row` below its "Move", as a
    // click does; returns at once, the menu open.
    void openMoveMenu(int row);
    // The "Move" menu (made when first opened).
    QMenu* moveMenu() const { return moveMenu_; }

    // Takes a drop of `data`: the task whose id it carries is moved to this
    // column's day (or unscheduled); false, and nothing done, when the text
    // is not a UUID or names no task.
    bool takeDrop(const QMimeData* mime);

    RowListView* cards() const { return list_; }
    // What scrolls the cards beneath the head.
    QScrollArea* cardsArea() const { return cardsArea_; }
    const WeekCards& cardRows() const { return *rows_; }
    Label* label() const { return label_; }
    Label* workload() const { return workload_; }
    QToolButton* openButton() const { return openButton_; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildDayHead();
    QWidget* buildUnscheduledHead();
    // The open button's arrow points the way the window reads.
    void applyOpenArrow();
    void fillMoveMenu(const FocusTask& task);

    std::shared_ptr<const WeekRequests> requests_;
    std::optional<LocalDay> day_;
    bool overloaded_ = false;
    Label* label_ = nullptr;
    Label* workload_ = nullptr;
    QToolButton* openButton_ = nullptr;
    WeekCards* rows_ = nullptr;
    RowListView* list_ = nullptr;
    QScrollArea* cardsArea_ = nullptr;
    QMenu* moveMenu_ = nullptr;
};

} // namespace kestrelane
