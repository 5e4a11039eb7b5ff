#include "FocusTask.h"

#include "model/ProductivityValidationError.h"
#include "support/JsonEnum.h"
#include "support/Text.h"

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
    if (isBlank(title)) {
        throw ProductivityValidationError::blankTitle();
    }
    if (estimatedMinutes && (*estimatedMinutes < 0 || *estimatedMinutes > maximumEstimateMinutes)) {
        throw ProductivityValidationError::invalidEstimate();
    }
}

FocusTask FocusTask::fromJSON(json::Cursor& value) {
    // In the order they are read, which decides the error of a task with several faults.
    static constexpr json::Keys keys{
        json::required("id"),
        json::required("title"),
        json::required("notes"),
        json::optional("plannedDay"),
        json::optional("scheduledStart"),
        json::optional("estimatedMinutes"),
        json::required("priority"),
        json::required("manualPosition"),
        json::required("status"),
        json::optional("reminder"),
        json::optional("blockingGroupID"),
        json::required("createdAt"),
        json::required("updatedAt"),
        json::optional("startedAt"),
        json::optional("completedAt"),
        json::optional("lastSkippedAt"),
        json::required("skipCount"),
        json::required("accumulatedFocusSeconds"),
        json::optional("activeSegmentStartedAt"),
    };
    FocusTask task;
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["id"]:
            task.id = member.uuid();
            break;
        case keys["title"]:
            task.title = member.string();
            break;
        case keys["notes"]:
            task.notes = member.string();
            break;
        case keys["plannedDay"]:
            task.plannedDay = LocalDay::fromJSON(member);
            break;
        case keys["scheduledStart"]:
            task.scheduledStart = member.instant();
            break;
        case keys["estimatedMinutes"]:
            task.estimatedMinutes = member.int64();
            break;
        case keys["priority"]:
            task.priority = json::readEnum<TaskPriority>(member);
            break;
        case keys["manualPosition"]:
            task.manualPosition = member.int64();
            break;
        case keys["status"]:
            task.status = json::readEnum<TaskStatus>(member);
            break;
        case keys["reminder"]:
            task.reminder = TaskReminder::fromJSON(member);
            break;
        case keys["blockingGroupID"]:
            task.blockingGroupID = member.uuid();
            break;
        case keys["createdAt"]:
            task.createdAt = member.instant();
            break;
        case keys["updatedAt"]:
            task.updatedAt = member.instant();
            break;
        case keys["startedAt"]:
            task.startedAt = member.instant();
            break;
        case keys["completedAt"]:
            task.completedAt = member.instant();
            break;
        case keys["lastSkippedAt"]:
            task.lastSkippedAt = member.instant();
            break;
        case keys["skipCount"]:
            task.skipCount = member.int64();
            break;
        case keys["accumulatedFocusSeconds"]:
            task.accumulatedFocusSeconds = member.number();
            break;
        case keys["activeSegmentStartedAt"]:
            task.activeSegmentStartedAt = member.instant();
            break;
        }
    });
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
