#include "TaskAuditEvent.h"

namespace kestrelane {

TaskAuditEvent TaskAuditEvent::fromJSON(const json::Value& value) {
    const json::Object o = value.object();
    TaskAuditEvent event;
    event.id = o.required("id").uuid();
    event.timestamp = o.required("timestamp").instant();
    event.source = json::readEnum<MutationSource>(o.required("source"));
    event.action = o.required("action").string();
    if (const auto task = o.optional("taskID")) {
        event.taskID = task->uuid();
    }
    return event;
}

void write(json::Writer& w, const TaskAuditEvent& e) {
    w.beginObject();
    w.field("action", e.action);
    w.field("id", e.id);
    w.field("source", e.source);
    w.optionalField("taskID", e.taskID);
    w.field("timestamp", e.timestamp);
    w.endObject();
}

} // namespace kestrelane
