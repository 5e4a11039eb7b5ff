/*
 * Reads and writes a ReminderRequest as a JSON object of six keys. The reader lists every key as
 * required and fills each field from its own member. The writer emits the fields in alphabetical
 * key order rather than declaration order.
 */
#include "core/planning/ReminderRequest.h"

#include "core/support/JsonEnum.h"

namespace kestrelane {

ReminderRequest ReminderRequest::fromJSON(json::Cursor& value) {
    static constexpr json::Keys keys{json::required("id"),    json::required("taskID"),
                                     json::required("kind"),  json::required("fireDate"),
                                     json::required("title"), json::required("body")};
    ReminderRequest request;
    // readObject hands each member to the lambda with its index in `keys`, and the cases are those
    // indices, so each member fills exactly one field.
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["id"]:
            request.id = member.string();
            break;
        case keys["taskID"]:
            request.taskID = member.uuid();
            break;
        case keys["kind"]:
            // The kind is read as one of its EnumTexts: preStart, start or overdue.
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
// The alphabetical order makes the output match key-sorted JSON, whatever order the struct
// declares its fields in.
void write(json::Writer& w, const ReminderRequest& request) {
    json::writeObject(w, json::field<"body">(request.body),
                      json::field<"fireDate">(request.fireDate), json::field<"id">(request.id),
                      json::field<"kind">(request.kind), json::field<"taskID">(request.taskID),
                      json::field<"title">(request.title));
}

} // namespace kestrelane
