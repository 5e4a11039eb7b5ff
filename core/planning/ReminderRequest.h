#pragma once

#include "core/support/EnumText.h"
#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"

#include <string>

namespace kestrelane {

// Which reminder of a task: ten minutes before its scheduled start, at the
// start, or when its estimate has run out after the start.
enum class ReminderKind { preStart, start, overdue };

template <>
struct EnumTexts<ReminderKind> {
    static constexpr std::array<std::string_view, 3> texts{"preStart", "start", "overdue"};
};

// One planned notification; it lives only between planning and scheduling.
struct ReminderRequest {
    std::string id; // the notification identifier, see ReminderPlanner::identifier
    Uuid taskID;
    ReminderKind kind = ReminderKind::start;
    Instant fireDate;
    std::string title; // the task's title
    std::string body;  // fixed per kind

    bool operator==(const ReminderRequest&) const = default;

    // Every key required.
    static ReminderRequest fromJSON(json::Cursor& value);
};

// Keys sorted; the fire date through the writer's instant form.
void write(json::Writer& w, const ReminderRequest& request);

} // namespace kestrelane
