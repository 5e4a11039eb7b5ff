#include "PlanningProposal.h"

#include <array>

namespace kestrelane {

namespace {

// Every key, in the order they are written.
constexpr std::array<std::string_view, 8> keys{"createdAt",           "id",     "kind",
                                               "originalPlannedDay",  "reason", "status",
                                               "suggestedPlannedDay", "taskID"};

} // namespace

PlanningProposal PlanningProposal::fromJSON(const json::Value& value) {
    const json::Fields o(value.object(), keys);
    // Every field named, so no random identifier is made only to be replaced.
    PlanningProposal p{
        .id = o.required("id").uuid(),
        .kind = json::readEnum<ProposalKind>(o.required("kind")),
        .taskID = o.required("taskID").uuid(),
        .reason = std::string(o.required("reason").string()),
        .originalPlannedDay = std::nullopt,
        .suggestedPlannedDay = std::nullopt,
        .status = ProposalStatus::pending,
        .createdAt = Instant(),
    };
    if (const auto day = o.optional("originalPlannedDay")) {
        p.originalPlannedDay = LocalDay::fromJSON(*day);
    }
    if (const auto day = o.optional("suggestedPlannedDay")) {
        p.suggestedPlannedDay = LocalDay::fromJSON(*day);
    }
    p.status = json::readEnum<ProposalStatus>(o.required("status"));
    p.createdAt = o.required("createdAt").instant();
    return p;
}

void write(json::Writer& w, const PlanningProposal& p) {
    w.beginObject();
    w.field("createdAt", p.createdAt);
    w.field("id", p.id);
    w.field("kind", p.kind);
    w.optionalField("originalPlannedDay", p.originalPlannedDay);
    w.field("reason", p.reason);
    w.field("status", p.status);
    w.optionalField("suggestedPlannedDay", p.suggestedPlannedDay);
    w.field("taskID", p.taskID);
    w.endObject();
}

} // namespace kestrelane
