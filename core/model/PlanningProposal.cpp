/*
 * Reads and writes a planning proposal as a JSON object, with the kind and status given by their
 * EnumTexts names and the two days as LocalDay objects.
 */
#include "core/model/PlanningProposal.h"

#include "core/support/JsonEnum.h"

namespace kestrelane {

PlanningProposal PlanningProposal::fromJSON(json::Cursor& value) {
    static constexpr json::Keys keys{json::required("id"),
                                     json::required("kind"),
                                     json::required("taskID"),
                                     json::required("reason"),
                                     json::optional("originalPlannedDay"),
                                     json::optional("suggestedPlannedDay"),
                                     json::required("status"),
                                     json::required("createdAt")};
    // Every field named, so no random identifier is made only to be replaced.
    PlanningProposal p{
        .id = Uuid(),
        .kind = ProposalKind::reschedule,
        .taskID = Uuid(),
        .reason = {},
        .originalPlannedDay = std::nullopt,
        .suggestedPlannedDay = std::nullopt,
        .status = ProposalStatus::pending,
        .createdAt = Instant(),
    };
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["id"]:
            p.id = member.uuid();
            break;
        case keys["kind"]:
            // Takes one of the texts in EnumTexts<ProposalKind>: "reschedule", "reduceLoad" or
            // "splitTask".
            p.kind = json::readEnum<ProposalKind>(member);
            break;
        case keys["taskID"]:
            p.taskID = member.uuid();
            break;
        case keys["reason"]:
            p.reason = member.string();
            break;
        case keys["originalPlannedDay"]:
            // A missing key leaves the day unset, which means the task was unscheduled; the day
            // itself is not checked against the calendar.
            p.originalPlannedDay = LocalDay::fromJSON(member);
            break;
        case keys["suggestedPlannedDay"]:
            p.suggestedPlannedDay = LocalDay::fromJSON(member);
            break;
        case keys["status"]:
            // Takes one of "pending", "approved" or "dismissed"; the key is required, so the
            // pending value set above never stands in for it.
            p.status = json::readEnum<ProposalStatus>(member);
            break;
        case keys["createdAt"]:
            p.createdAt = member.instant();
            break;
        }
    });
    return p;
}

void write(json::Writer& w, const PlanningProposal& p) {
    // Keys written in alphabetical order, unlike the reading list, which follows the order of the
    // fields.
    json::writeObject(
        w, json::field<"createdAt">(p.createdAt), json::field<"id">(p.id),
        json::field<"kind">(p.kind), json::field<"originalPlannedDay">(p.originalPlannedDay),
        json::field<"reason">(p.reason), json::field<"status">(p.status),
        json::field<"suggestedPlannedDay">(p.suggestedPlannedDay), json::field<"taskID">(p.taskID));
}

} // namespace kestrelane
