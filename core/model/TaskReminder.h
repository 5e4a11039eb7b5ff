#pragma once

#include "support/JsonReader.h"
#include "support/JsonWriter.h"

#include <array>
#include <string_view>

namespace kestrelane {

// The reminder switches of one task.
struct TaskReminder {
    bool isEnabled = true;
    bool remindTenMinutesBefore = false;
    bool remindWhenOverdue = true;

    bool operator==(const TaskReminder&) const = default;

    static TaskReminder fromJSON(const json::Value& value) {
        static constexpr std::array<std::string_view, 3> keys{"isEnabled", "remindTenMinutesBefore",
                                                              "remindWhenOverdue"};
        const json::Fields object(value.object(), keys);
        return {object.required("isEnabled").boolean(),
                object.required("remindTenMinutesBefore").boolean(),
                object.required("remindWhenOverdue").boolean()};
    }
};

inline void write(json::Writer& w, const TaskReminder& reminder) {
    w.beginObject();
    w.field("isEnabled", reminder.isEnabled);
    w.field("remindTenMinutesBefore", reminder.remindTenMinutesBefore);
    w.field("remindWhenOverdue", reminder.remindWhenOverdue);
    w.endObject();
}

} // namespace kestrelane
