#pragma once

#include "core/support/JsonFwd.h"

namespace kestrelane {

// The reminder switches of one task.
struct TaskReminder {
    bool isEnabled = true;
    bool remindTenMinutesBefore = false;
    bool remindWhenOverdue = true;

    bool operator==(const TaskReminder&) const = default;

    static TaskReminder fromJSON(json::Cursor& value);
};

void write(json::Writer& w, const TaskReminder& reminder);

} // namespace kestrelane
