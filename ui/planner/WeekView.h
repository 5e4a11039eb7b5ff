#pragma once

#include "WeekColumn.h"
#include "WeekTaskCard.h"
#include "model/LocalDay.h"
#include "support/Uuid.h"

#include <QSize>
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

// The Week page: the tasks of the selected day's week in one column per day,
// Monday to Sunday, then the unscheduled tasks. A card is dragged or moved
// with its "Move" menu to another column, or clicked to open the editor. A
// day column turns orange when its open estimated work exceeds the daily
// capacity; its arrow opens the day on the Today page. "Today" shows the
// current week.
//
// The columns area scrolls both ways: horizontally across the columns, and
// vertically when a column is taller than the window.
class WeekView : public QWidget {
    Q_OBJECT

public:
    explicit WeekView(AppModel& model, QWidget* parent = nullptr);

    // Brings every column in line with the model now (the coalescer does
    // this once per event-loop turn after a publication).
    void refresh();

    QPushButton* todayButton() const { return todayButton_; }
    QScrollArea* columnsArea() const { return area_; }
    // The day columns, Monday first.
    const std::vector<WeekColumn*>& dayColumns() const { return dayColumns_; }
    WeekColumn* unscheduledColumn() const { return unscheduled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the columns and cards ask, passed on to the model.
    std::shared_ptr<const WeekRequests> makeRequests();
    QWidget* buildHeader();
    void syncDays(const std::vector<LocalDay>& days);
    // The lines of a task's title on its card (remembered per task).
    int titleLines(const FocusTask& task);
    WeekColumn::LineCounter lineCounter();
    // Tells each column which part of it is on screen (the viewport's size
    // when it is being resized).
    void placeCards(std::optional<QSize> viewportSize = std::nullopt);

    AppModel& model_;
    std::shared_ptr<const WeekRequests> requests_;
    WeekTaskCard::Metrics metrics_;
    QPushButton* todayButton_ = nullptr;
    QScrollArea* area_ = nullptr;
    QWidget* row_ = nullptr;
    std::vector<WeekColumn*> dayColumns_;
    WeekColumn* unscheduled_ = nullptr;
    std::vector<LocalDay> days_;
    // The plan the columns show (they point into it) until the next refresh
    // brings another.
    std::shared_ptr<const WeekPlan> plan_;

    struct TitleLines {
        std::string title;
        int lines = 1;
    };
    std::unordered_map<Uuid, TitleLines> titleLines_;

    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
