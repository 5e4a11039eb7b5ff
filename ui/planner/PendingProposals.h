#pragma once

#include "model/PlanningProposal.h"
#include "toolkit/KeyedRows.h"

#include <QString>

namespace kestrelane {

// A pending recommendation, as its row shows it: a copy of the proposal
// (which its buttons pass on), its reason, the task's title, the change
// ("Unscheduled → Dec 15") and what it does in words ("Move “Write report”
// to Dec 18"), which names its buttons for assistive technology.
struct PendingProposal {
    PlanningProposal proposal;
    QString reason;
    QString taskTitle;
    QString change;
    QString summary;

    const Uuid& key() const { return proposal.id; }
    const QString& name() const { return reason; }
    const QString& description() const { return summary; }
    bool operator==(const PendingProposal&) const = default;
};

// The rows of the Review page's recommendations, in the model's order.
class PendingProposals final : public KeyedListModel<PendingProposal> {
public:
    using KeyedListModel::KeyedListModel;
};

} // namespace kestrelane
