#include "FocusTask.h"

#include "model/ProductivityValidationError.h"
#include "support/EnumText.h"
#include "support/Text.h"

#include <array>

namespace kestrelane {

FocusTask FocusTask::create(Fields f) {
    FocusTask task{
        .id = f.id,
        .title = std::string(trimmedWhitespace(f.title)),
        .notes = std::move(f.notes),
        .plannedDay = f.plannedDay,
        .scheduledStart = f.scheduledStart,
        .estimatedMinutes = f.estimatedMinutes,
        .priority = f.priority,
        .manualPosition = f.manualPosition,
        .status = f.status,
        .reminder = f.reminder,
        .blockingGroupID = f.blockingGroupID,
        .createdAt = f.createdAt,
        .updatedAt = f.updatedAt.value_or(f.createdAt),
        .startedAt = f.startedAt,
        .completedAt = f.completedAt,
        .lastSkippedAt = f.lastSkippedAt,
        .skipCount = f.skipCount,
        .accumulatedFocusSeconds = f.accumulatedFocusSeconds,
        .activeSegmentStartedAt = f.activeSegmentStartedAt,
    };
    task.validate();
    return task;
}

void FocusTask::validate() const {
    if (trimmedWhitespace(title).empty()) {
        throw ProductivityValidationError::blankTitle();
    }
    if (estimatedMinutes && (*estimatedMinutes < 0 || *estimatedMinutes > maximumEstimateMinutes)) {
        throw ProductivityValidationError::invalidEstimate();
    }
}

namespace {

// Every key, in the order they are written.
constexpr std::array<std::string_view, 19> keys{
    "accumulatedFocusSeconds",
    "activeSegmentStartedAt",
    "blockingGroupID",
    "completedAt",
    "createdAt",
    "estimatedMinutes",
    "id",
    "lastSkippedAt",
    "manualPosition",
    "notes",
    "plannedDay",
    "priority",
    "reminder",
    "scheduledStart",
    "skipCount",
    "startedAt",
    "status",
    "title",
    "updatedAt",
};

std::optional<Instant> optionalInstant(const json::Fields<keys.size()>& o, std::string_view key) {
    const auto value = o.optional(key);
    return value ? std::optional(value->instant()) : std::nullopt;
}

} // namespace

FocusTask FocusTask::fromJSON(const json::Value& value) {
    const json::Fields o(value.object(), keys);
    FocusTask task;
    task.id = o.required("id").uuid();
    task.title = o.required("title").string();
    task.notes = o.required("notes").string();
    if (const auto day = o.optional("plannedDay")) {
        task.plannedDay = LocalDay::fromJSON(*day);
    }
    task.scheduledStart = optionalInstant(o, "scheduledStart");
    if (const auto estimate = o.optional("estimatedMinutes")) {
        task.estimatedMinutes = estimate->int64();
    }
    task.priority = json::readEnum<TaskPriority>(o.required("priority"));
    task.manualPosition = o.required("manualPosition").int64();
    task.status = json::readEnum<TaskStatus>(o.required("status"));
    if (const auto reminder = o.optional("reminder")) {
        task.reminder = TaskReminder::fromJSON(*reminder);
    }
    if (const auto group = o.optional("blockingGroupID")) {
        task.blockingGroupID = group->uuid();
    }
    task.createdAt = o.required("createdAt").instant();
    task.updatedAt = o.required("updatedAt").instant();
    task.startedAt = optionalInstant(o, "startedAt");
    task.completedAt = optionalInstant(o, "completedAt");
    task.lastSkippedAt = optionalInstant(o, "lastSkippedAt");
    task.skipCount = o.required("skipCount").int64();
    task.accumulatedFocusSeconds = o.required("accumulatedFocusSeconds").number();
    task.activeSegmentStartedAt = optionalInstant(o, "activeSegmentStartedAt");
    return task;
}

void write(json::Writer& w, const FocusTask& t) {
    w.beginObject();
    w.field("accumulatedFocusSeconds", t.accumulatedFocusSeconds);
    w.optionalField("activeSegmentStartedAt", t.activeSegmentStartedAt);
    w.optionalField("blockingGroupID", t.blockingGroupID);
    w.optionalField("completedAt", t.completedAt);
    w.field("createdAt", t.createdAt);
    w.optionalField("estimatedMinutes", t.estimatedMinutes);
    w.field("id", t.id);
    w.optionalField("lastSkippedAt", t.lastSkippedAt);
    w.field("manualPosition", t.manualPosition);
    w.field("notes", t.notes);
    w.optionalField("plannedDay", t.plannedDay);
    w.field("priority", t.priority);
    w.optionalField("reminder", t.reminder);
    w.optionalField("scheduledStart", t.scheduledStart);
    w.field("skipCount", t.skipCount);
    w.optionalField("startedAt", t.startedAt);
    w.field("status", t.status);
    w.field("title", t.title);
    w.field("updatedAt", t.updatedAt);
    w.endObject();
}

} // namespace kestrelane
