/*
 * Reads and writes one audit-log event as a JSON object: an id, a timestamp, the mutation source
 * by its enum text, a free action text and an optional task id.
 */
#include "core/model/TaskAuditEvent.h"

#include "core/support/JsonEnum.h"

namespace kestrelane {

TaskAuditEvent TaskAuditEvent::fromJSON(json::Cursor& value) {
    static constexpr json::Keys keys{json::required("id"), json::required("timestamp"),
                                     json::required("source"), json::required("action"),
                                     json::optional("taskID")};
    // Every field named, so no random identifier is made only to be replaced.
    TaskAuditEvent event{
        .id = Uuid(),
        .timestamp = Instant(),
        .source = MutationSource::user,
        .action = {},
        .taskID = std::nullopt,
    };
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["id"]:
            event.id = member.uuid();
            break;
        case keys["timestamp"]:
            event.timestamp = member.instant();
            break;
        case keys["source"]:
            event.source = json::readEnum<MutationSource>(member);
            break;
        case keys["action"]:
            event.action = member.string();
            break;
        case keys["taskID"]:
            event.taskID = member.uuid();
            break;
        }
    });
    return event;
}

void write(json::Writer& w, const TaskAuditEvent& e) {
    // Keys in alphabetical order; this is the form of each new event written after the kept bytes
    // in the pretty-printed log array.
    json::writeObject(w, json::field<"action">(e.action), json::field<"id">(e.id),
                      json::field<"source">(e.source), json::field<"taskID">(e.taskID),
                      json::field<"timestamp">(e.timestamp));
}

} // namespace kestrelane
