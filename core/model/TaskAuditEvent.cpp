#include "TaskAuditEvent.h"

#include <array>

namespace kestrelane {

namespace {

// Every key, in the order they are written.
constexpr std::array<std::string_view, 5> keys{"action", "id", "source", "taskID", "timestamp"};

} // namespace

TaskAuditEvent TaskAuditEvent::fromJSON(const json::Value& value) {
    const json::Fields o(value.object(), keys);
    // Every field named, so no random identifier is made only to be replaced.
    TaskAuditEvent event{
        .id = o.required("id").uuid(),
        .timestamp = o.required("timestamp").instant(),
        .source = json::readEnum<MutationSource>(o.required("source")),
        .action = std::string(o.required("action").string()),
        .taskID = std::nullopt,
    };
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
