#pragma once

#include "core/model/LocalDay.h"
#include "core/support/EnumText.h"
#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"

#include <optional>
#include <string>

namespace kestrelane {

enum class ProposalKind { reschedule, reduceLoad, splitTask };

template <>
struct EnumTexts<ProposalKind> {
    static constexpr std::array<std::string_view, 3> texts{"reschedule", "reduceLoad", "splitTask"};
};

enum class ProposalStatus { pending, approved, dismissed };

template <>
struct EnumTexts<ProposalStatus> {
    static constexpr std::array<std::string_view, 3> texts{"pending", "approved", "dismissed"};
};

// A suggested move of one task to another day.
struct PlanningProposal {
    Uuid id = Uuid::random();
    ProposalKind kind = ProposalKind::reschedule;
    Uuid taskID;
    std::string reason;
    std::optional<LocalDay> originalPlannedDay;  // none: the task was unscheduled
    std::optional<LocalDay> suggestedPlannedDay; // none: the task would be unscheduled
    ProposalStatus status = ProposalStatus::pending;
    Instant createdAt;

    bool operator==(const PlanningProposal&) const = default;

    // "status" is required when reading; the pending default is for construction only.
    static PlanningProposal fromJSON(json::Cursor& value);
};

void write(json::Writer& w, const PlanningProposal& proposal);

} // namespace kestrelane
