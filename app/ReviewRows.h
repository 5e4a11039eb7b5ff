#pragma once

#include "core/model/PlanningProposal.h"
#include "core/support/Uuid.h"

#include <QString>
#include <vector>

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

    // Its buttons' names: "Dismiss: Move “Write report” to Dec 18".
    QString dismissName() const { return QStringLiteral("Dismiss: ") + summary; }
    QString approveName() const { return QStringLiteral("Approve: ") + summary; }
};

// A task completed in the reviewed week, as its row shows it: the title and
// its focused time ("01:25:00").
struct CompletedTask {
    Uuid id;
    QString title;
    QString elapsed;

    const Uuid& key() const { return id; }
    const QString& name() const { return title; }
    bool operator==(const CompletedTask&) const = default;
};

// The Review page's two lists, and the texts shown in their place.
struct ReviewRows {
    // The pending recommendations, in stored order.
    std::vector<PendingProposal> proposals;
    // The tasks completed in the week, in the review's order; a completed id
    // whose task is gone has no row.
    std::vector<CompletedTask> completed;
    // The note shows while there is no recommendation, "Dismiss all" and
    // "Approve all" while there are.
    bool showsGenerateHint = true;
    // The note: "Generate up to three…", or, once "Generate" found nothing
    // in this week of these tasks (`nothingToMove`), that nothing needs to
    // move.
    QString recommendationsNote;
    bool nothingToMove = false;
    // "Nothing completed in this week yet." shows while the review names no
    // completed task.
    bool showsNothingCompleted = true;

    bool operator==(const ReviewRows&) const = default;
};

} // namespace kestrelane
