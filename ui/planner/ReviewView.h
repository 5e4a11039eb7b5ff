#pragma once

#include "core/model/LocalDay.h"
#include "ui/toolkit/PageFrame.h"

#include <array>
#include <memory>

class QPushButton;

namespace kestrelane {

class AppModel;
class CompletedTasks;
class Label;
class PendingProposals;
class ReviewPageModel;
struct ReviewRows;
class RowListView;
class StatusAnnouncer;
class UpdateCoalescer;
class WorkloadChart;

// The Review page: the weekly review of the week holding the model's review
// date, with the previous and next week; four metric cards (completion,
// planned and focused time, carry-over), the planned minutes of each day as
// a bar chart, the pending recommendations with "Generate", "Dismiss" and
// "Approve" (and "Dismiss all" / "Approve all" while there are any), and the
// tasks completed in the week. The recommendations and the completed tasks
// are lists that assistive technology reads whole, however long.
class ReviewView : public PageFrame {
    Q_OBJECT

public:
    // The texts of one metric card.
    struct Metric {
        Label* title = nullptr;
        Label* value = nullptr;
        Label* detail = nullptr;
    };

    explicit ReviewView(AppModel& model, QWidget* parent = nullptr);

    // Brings the page in line with the model now (the coalescer does this
    // once per event-loop turn after a publication).
    void refresh();

    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    Label* range() const { return range_; }
    // Completion, Planned, Focused, Carry-over.
    const std::array<Metric, 4>& metrics() const { return metrics_; }
    WorkloadChart* chart() const { return chart_; }
    QPushButton* generateButton() const { return generate_; }
    Label* recommendationsText() const { return recommendationsText_; }
    RowListView* proposalList() const { return proposalList_; }
    const PendingProposals& proposals() const { return *proposals_; }
    QWidget* allButtons() const { return allButtons_; }
    QPushButton* dismissAllButton() const { return dismissAll_; }
    Label* completedText() const { return completedText_; }
    RowListView* completedList() const { return completedList_; }
    const CompletedTasks& completedTasks() const { return *completed_; }

    // "Dec 14" (ReviewPageModel::dayText).
    QString dayText(const LocalDay& day);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The chevrons point backwards and forwards in the reading direction.
    void applyChevrons();
    QWidget* buildHeader();
    QWidget* buildMetrics();
    QWidget* buildWorkload();
    QWidget* buildRecommendations();
    QWidget* buildCompleted();

    AppModel& model_;
    ReviewPageModel* page_;

    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    Label* range_ = nullptr;
    std::array<Metric, 4> metrics_;
    WorkloadChart* chart_ = nullptr;
    QPushButton* generate_ = nullptr;
    Label* recommendationsText_ = nullptr;
    StatusAnnouncer* recommendationsAnnouncer_ = nullptr;
    QWidget* allButtons_ = nullptr;
    QPushButton* dismissAll_ = nullptr;
    QPushButton* approveAll_ = nullptr;
    Label* completedText_ = nullptr;
    PendingProposals* proposals_ = nullptr;
    RowListView* proposalList_ = nullptr;
    CompletedTasks* completed_ = nullptr;
    RowListView* completedList_ = nullptr;
    UpdateCoalescer* coalescer_ = nullptr;
    // The lists as last shown.
    std::shared_ptr<const ReviewRows> rowsShown_;
};

} // namespace kestrelane
