#include "ReminderRequest.h"

namespace kestrelane {

ReminderRequest ReminderRequest::fromJSON(const json::Value& value) {
    const json::Object o = value.object();
    ReminderRequest request;
    request.id = o.required("id").string();
    request.taskID = o.required("taskID").uuid();
    request.kind = json::readEnum<ReminderKind>(o.required("kind"));
    request.fireDate = o.required("fireDate").instant();
    request.title = o.required("title").string();
    request.body = o.required("body").string();
    return request;
}

void write(json::Writer& w, const ReminderRequest& request) {
    w.beginObject();
    w.field("body", request.body);
    w.field("fireDate", request.fireDate);
    w.field("id", request.id);
    w.field("kind", request.kind);
    w.field("taskID", request.taskID);
    w.field("title", request.title);
    w.endObject();
}

} // namespace kestrelane
