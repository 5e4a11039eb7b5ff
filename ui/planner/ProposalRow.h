#pragma once

#include "model/PlanningProposal.h"

#include <QFrame>

class QPushButton;

namespace kestrelane {

class AppModel;
class Label;

// A pending recommendation on the Review page: its reason, the task's title
// and the change ("Unscheduled → Dec 15"), with "Dismiss" and "Approve". The
// buttons act on the copy of the proposal the row shows.
class ProposalRow : public QFrame {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr double radius = 12;

    explicit ProposalRow(AppModel& model, QWidget* parent = nullptr);

    void setProposal(const PlanningProposal& proposal, const QString& taskTitle,
                     const QString& change);
    const PlanningProposal& proposal() const { return proposal_; }

    Label* reason() const { return reason_; }
    Label* taskTitle() const { return taskTitle_; }
    Label* change() const { return change_; }
    QPushButton* dismissButton() const { return dismiss_; }
    QPushButton* approveButton() const { return approve_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    PlanningProposal proposal_;
    Label* reason_;
    Label* taskTitle_;
    Label* change_;
    QPushButton* dismiss_;
    QPushButton* approve_;
};

} // namespace kestrelane
