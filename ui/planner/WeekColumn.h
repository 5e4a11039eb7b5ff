#pragma once

#include "WeekTaskCard.h"
#include "model/LocalDay.h"
#include "support/Uuid.h"
#include "toolkit/SinglePass.h"

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QMimeData;
class QToolButton;

namespace kestrelane {

struct FocusTask;
class Label;
struct WeekRequests;

// One column of the Week page: a day's column (its label, its open estimated
// work, the button that opens the day on the Today page, its tasks in queue
// order) or the column of the unscheduled tasks. 210 wide, at least 470 high,
// growing with its cards. The whole column takes drops of a task's id and
// asks to move the task to its day, or to unschedule it. What it and its
// cards ask goes to the page through `requests`.
//
// A column may hold thousands of tasks, so it makes cards only for the part
// of it on screen (and a margin) and reuses them as the page scrolls; cards
// are keyed by task id and updated in place. Likewise it measures titles
// only from the top down to the part on screen: below that, its height is
// estimated from the cards measured.
class WeekColumn : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 210;
    static constexpr int minimumColumnHeight = 470;
    static constexpr int padding = 14;
    static constexpr int spacing = 10;
    // Free column kept below the last card.
    static constexpr int bottomRoom = 30;
    static constexpr double radius = 16;
    static constexpr int cardWidth = columnWidth - 2 * padding;
    static constexpr int titleWidth = cardWidth - 2 * WeekTaskCard::padding;
    // Cards are made this far above and below the part on screen.
    static constexpr int overscan = 300;

    // The lines a task's title takes on its card (1 or 2).
    using LineCounter = std::function<int(const FocusTask&)>;

    // A day's column, or the unscheduled column when `day` is none.
    WeekColumn(std::shared_ptr<const WeekRequests> requests, const WeekTaskCard::Metrics& metrics,
               LineCounter lines, std::optional<LocalDay> day, QWidget* parent = nullptr);

    const std::optional<LocalDay>& day() const { return day_; }
    // A day column shows another day (the week changed).
    void setDay(const LocalDay& day, const QString& label);
    // A day column's open estimated minutes and whether they exceed the
    // daily capacity (orange text and background).
    void setWorkload(std::int64_t minutes, bool overloaded);
    bool isOverloaded() const { return overloaded_; }

    // The column's tasks, in order. The column reads them until the next
    // call: they must live that long.
    void setTasks(const std::vector<const FocusTask*>& tasks);
    // The part of the column on screen, in its own coordinates: the cards
    // there are made or reused, the others put aside.
    void setVisibleRect(const QRect& visible);

    // The ids of the column's tasks, in order.
    std::vector<Uuid> taskIDs() const;
    // The card made for a task, if it is on screen.
    WeekTaskCard* card(const Uuid& id) const;
    int cardCount() const { return static_cast<int>(shown_.size()); }

    // Takes a drop of `data`: the task whose id it carries is moved to this
    // column's day (or unscheduled); false, and nothing done, when the text
    // is not a UUID or names no task.
    bool takeDrop(const QMimeData* mime);

    Label* label() const { return label_; }
    Label* workload() const { return workload_; }
    QToolButton* openButton() const { return openButton_; }

signals:
    // A drag of one of its cards ended: a card kept for it may go.
    void cardDragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Placed {
        Uuid id;
        const FocusTask* task = nullptr;
        int top = 0;    // once measured
        int height = 0; // of the card's shape, once measured
        int lines = 0;
    };

    QWidget* buildDayHead();
    QWidget* buildUnscheduledHead();
    // Measures the cards from the top until one starts below `y`.
    void measureThrough(int y);
    // The top of the first card not measured yet.
    int nextTop() const;
    // Measured cards, then the rest at the measured cards' average.
    void updateHeight();
    void placeCards();
    void placeCardsOnce();
    WeekTaskCard* takeCard(const Uuid& id);

    std::shared_ptr<const WeekRequests> requests_;
    WeekTaskCard::Metrics metrics_;
    LineCounter lines_;
    std::optional<LocalDay> day_;
    bool overloaded_ = false;
    // Hiding a focused card moves the focus, which may scroll and place
    // the cards again: after the pass that hid it.
    SinglePass placing_;
    QWidget* head_ = nullptr;
    Label* label_ = nullptr;
    Label* workload_ = nullptr;
    QToolButton* openButton_ = nullptr;

    std::vector<Placed> placed_;
    // How many cards, from the top, are measured.
    std::size_t measured_ = 0;
    std::int64_t measuredHeights_ = 0;
    QRect visible_;
    std::unordered_map<Uuid, WeekTaskCard*> shown_;
    // Cards gone from the screen while dragged or showing their menu.
    std::vector<WeekTaskCard*> parked_;
    // Cards ready for reuse.
    std::vector<WeekTaskCard*> spare_;
};

} // namespace kestrelane
