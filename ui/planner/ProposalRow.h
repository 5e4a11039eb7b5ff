#pragma once

#include "TintedPanel.h"
#include "model/PlanningProposal.h"

#include <QString>
#include <array>

class QPushButton;

namespace kestrelane {

class ClampedLabel;

// A pending recommendation on the Review page: its reason, the task's title
// and the change ("Unscheduled → Dec 15"), with "Dismiss" and "Approve". The
// buttons ask, through their signals, to act on the copy of the proposal the
// row shows, and say which for assistive technology ("Approve: Move “Write
// report” to Dec 18").
class ProposalRow : public TintedPanel {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr double radius = 12;
    static constexpr double fillOpacity = 0.035;

    explicit ProposalRow(QWidget* parent = nullptr);

    // `destination` is the text of the suggested day ("Unscheduled" for
    // none).
    void setProposal(const PlanningProposal& proposal, const QString& taskTitle,
                     const QString& change, const QString& destination);
    const PlanningProposal& proposal() const { return proposal_; }

    // What a row shows, with the one-line widths of its texts once known.
    struct Texts {
        QString reason;
        QString taskTitle;
        QString change;
        // -2: not measured yet; -1: holds line breaks.
        mutable std::array<int, 3> advances{-2, -2, -2};
    };

    // The height this row takes at `width` for `texts`, as its layout would
    // give it, worked out from the fonts and the buttons' sizes alone: cheap
    // enough for a list of hundreds, asked at several widths.
    int heightFor(const Texts& texts, int width) const;

    ClampedLabel* reason() const { return reason_; }
    ClampedLabel* taskTitle() const { return taskTitle_; }
    ClampedLabel* change() const { return change_; }
    QPushButton* dismissButton() const { return dismiss_; }
    QPushButton* approveButton() const { return approve_; }

signals:
    void dismissClicked();
    void approveClicked();

private:
    static constexpr int spacing = 10;
    static constexpr int textSpacing = 3;

    PlanningProposal proposal_;
    QWidget* symbol_;
    ClampedLabel* reason_;
    ClampedLabel* taskTitle_;
    ClampedLabel* change_;
    QPushButton* dismiss_;
    QPushButton* approve_;
};

} // namespace kestrelane
