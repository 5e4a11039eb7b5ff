/*
 * Reads and writes a task's three reminder switches as a JSON object with one boolean per field.
 * fromJSON and write use the same three field names, so a reminder that is written reads back
 * equal.
 */
#include "core/model/TaskReminder.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

TaskReminder TaskReminder::fromJSON(json::Cursor& value) {
    // The switch below finds each member by looking up these same names, so a key added here also
    // needs a case of its own.
    static constexpr json::Keys keys{json::required("isEnabled"),
                                     json::required("remindTenMinutesBefore"),
                                     json::required("remindWhenOverdue")};
    // Starts from the struct's defaults: enabled, overdue reminder on, ten-minute reminder off.
    // Each member that is read overwrites one of them.
    TaskReminder reminder;
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["isEnabled"]:
            reminder.isEnabled = member.boolean();
            break;
        case keys["remindTenMinutesBefore"]:
            reminder.remindTenMinutesBefore = member.boolean();
            break;
        case keys["remindWhenOverdue"]:
            reminder.remindWhenOverdue = member.boolean();
            break;
        }
    });
    return reminder;
}

void write(json::Writer& w, const TaskReminder& reminder) {
    json::writeObject(w, json::field<"isEnabled">(reminder.isEnabled),
                      json::field<"remindTenMinutesBefore">(reminder.remindTenMinutesBefore),
                      json::field<"remindWhenOverdue">(reminder.remindWhenOverdue));
}

} // namespace kestrelane
