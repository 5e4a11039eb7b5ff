#pragma once

#include "core/model/LocalDay.h"
#include "core/support/Uuid.h"
#include "ui/planner/WeekCardDelegate.h"
#include "ui/planner/WeekColumn.h"
#include "ui/toolkit/TextWidths.h"

#include <QFuture>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QPushButton;
class QScrollArea;

namespace kestrelane {

class AppModel;
struct FocusTask;
struct WeekPlan;
struct WeekRequests;
class UpdateCoalescer;
class WeekPageModel;
struct WeekDayHead;

// The Week page: the tasks of the selected day's week in one column per day,
// Monday to Sunday, then the unscheduled tasks (read and reached with Tab in
// that order too). A card is dragged or moved with its "Move" menu to
// another column, or clicked to open the editor; after a move through the
// menu the keyboard focus follows the card to its new column. A day column
// turns orange when its open estimated work exceeds the daily capacity; its
// arrow opens the day on the Today page. "Today" shows the current week.
//
// The page does not scroll up and down: the header and every column's head
// stay in sight. The row of columns scrolls sideways, and each column's
// cards scroll within the column.
class WeekView : public QWidget {
    Q_OBJECT

public:
    explicit WeekView(AppModel& model, QWidget* parent = nullptr);
    ~WeekView() override;

    // Brings every column in line with the model now (the coalescer does
    // this once per event-loop turn after a publication).
    void refresh();

    QPushButton* todayButton() const { return todayButton_; }
    QScrollArea* columnsArea() const { return area_; }
    // The day columns, Monday first.
    const std::vector<WeekColumn*>& dayColumns() const { return dayColumns_; }
    WeekColumn* unscheduledColumn() const { return unscheduled_; }

private:
    // What the columns and cards ask, passed on to the model.
    std::shared_ptr<const WeekRequests> makeRequests();
    QWidget* buildHeader();
    WeekColumn* makeColumn(std::optional<LocalDay> day);
    void syncDays(const std::vector<WeekDayHead>& days);
    // The cards of a column's tasks, each with the lines of its title.
    std::vector<WeekCard> cardsOf(const std::vector<FocusTask>& tasks);
    // The tasks a column shows in the plan.
    const std::vector<FocusTask>* tasksOf(const WeekColumn* column) const;
    // A card's title found to take other lines than estimated.
    void correctTitleLines(const Uuid& task, int lines);
    // After a move through a card's menu: once the move has ended, the
    // card's new column takes the keyboard focus, on the card.
    void follow(const Uuid& task, std::optional<LocalDay> day, QFuture<void> moved);
    void focusMovedCard(const Uuid& task, const std::optional<LocalDay>& day);

    AppModel& model_;
    WeekPageModel* page_;
    std::shared_ptr<const WeekRequests> requests_;
    WeekCardDelegate::Metrics metrics_;
    TextWidths titleWidths_;
    QPushButton* todayButton_ = nullptr;
    QScrollArea* area_ = nullptr;
    QWidget* row_ = nullptr;
    std::vector<WeekColumn*> dayColumns_;
    WeekColumn* unscheduled_ = nullptr;
    std::vector<LocalDay> days_;
    // The plan the columns show, until the next refresh brings another.
    std::shared_ptr<const WeekPlan> plan_;

    // The lines of each title (remembered per task): laid out where that is
    // needed for the cards near the top of a column, which show first; for
    // a card further down a column of hundreds, a guess the card corrects
    // when it is first drawn.
    struct TitleLines {
        std::string title;
        int lines = 1;
        bool estimated = false;
    };
    const TitleLines& titleLines(const FocusTask& task, const QString& title, bool nearTop);
    std::unordered_map<Uuid, TitleLines> titleLines_;

    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
