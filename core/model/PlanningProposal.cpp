#include "PlanningProposal.h"

namespace kestrelane {

PlanningProposal PlanningProposal::fromJSON(const json::Value& value) {
    const json::Object o = value.object();
    PlanningProposal p;
    p.id = o.required("id").uuid();
    p.kind = json::readEnum<ProposalKind>(o.required("kind"));
    p.taskID = o.required("taskID").uuid();
    p.reason = o.required("reason").string();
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
