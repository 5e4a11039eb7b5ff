#pragma once

#include "ui/toolkit/PageFrame.h"

namespace kestrelane {

class AppModel;
class FocusCard;
class Label;
class QuickAddRow;
class SymbolLabel;
class TaskQueue;
class TodayPageModel;
class UpdateCoalescer;
class WeekStrip;
struct TodayPage;

// The Today page: plans the model's selected day. From the top: the header
// (the day's date and its workload), the week strip, the focus card, the
// quick-add row, the day's queue, and the reminder warning while the model
// has one. Built once; a publication of a value it shows (TodayPageModel)
// updates it in place.
class TodayView : public PageFrame {
    Q_OBJECT

public:
    // The least room between the header's date and its workload line.
    static constexpr int headerGap = 16;

    explicit TodayView(AppModel& model, QWidget* parent = nullptr);

    // Brings every section in line with the model now (the page does this
    // once per event-loop turn after a publication).
    void refresh();

    Label* dateLine() const { return date_; }
    Label* workloadLine() const { return workload_; }
    WeekStrip* weekStrip() const { return strip_; }
    FocusCard* focusCard() const { return card_; }
    QuickAddRow* quickAdd() const { return quickAdd_; }
    TaskQueue* queue() const { return queue_; }
    SymbolLabel* reminderWarning() const { return warning_; }

private:
    QWidget* buildHeader();
    // Passes what the parts ask on to the model.
    void wireParts();
    void refreshCard(const TodayPage& page);

    AppModel& model_;
    TodayPageModel* page_;
    Label* date_ = nullptr;
    Label* workload_ = nullptr;
    WeekStrip* strip_;
    FocusCard* card_;
    QuickAddRow* quickAdd_;
    TaskQueue* queue_;
    SymbolLabel* warning_;
    UpdateCoalescer* coalescer_;
};

} // namespace kestrelane
