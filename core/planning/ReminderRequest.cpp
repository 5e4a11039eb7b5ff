#include "core/planning/ReminderRequest.h"

#include "core/support/JsonEnum.h"

namespace kestrelane {

ReminderRequest ReminderRequest::fromJSON(json::Cursor& value) {
    static constexpr json::Keys keys{json::required("id"),    json::required("taskID"),
                                     json::required("kind"),  json::required("fireDate"),
                                     json::required("title"), json::required("body")};
    ReminderRequest request;
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["id"]:
            request.id = member.string();
            break;
        case keys["taskID"]:
            request.taskID = member.uuid();
            break;
        case keys["kind"]:
            request.kind = json::readEnum<ReminderKind>(member);
            break;
        case keys["fireDate"]:
            request.fireDate = member.instant();
            break;
        case keys["title"]:
            request.title = member.string();
            break;
        case keys["body"]:
            request.body = member.string();
            break;
        }
    });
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
