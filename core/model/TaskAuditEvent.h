#pragma once

#include "core/support/EnumText.h"
#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"

#include <optional>
#include <string>

namespace kestrelane {

// Who made a change.
enum class MutationSource { user, app, agent };

template <>
struct EnumTexts<MutationSource> {
    static constexpr std::array<std::string_view, 3> texts{"user", "app", "agent"};
};

// One task-store transaction, appended to the audit log and never changed.
struct TaskAuditEvent {
    Uuid id = Uuid::random();
    Instant timestamp;
    MutationSource source = MutationSource::user;
    std::string action; // dotted: "task.start", "proposals.generate"
    std::optional<Uuid> taskID;

    bool operator==(const TaskAuditEvent&) const = default;

    static TaskAuditEvent fromJSON(json::Cursor& value);
};

void write(json::Writer& w, const TaskAuditEvent& event);

} // namespace kestrelane
