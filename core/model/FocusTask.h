#pragma once

#include "core/model/LocalDay.h"
#include "core/model/TaskPriority.h"
#include "core/model/TaskReminder.h"
#include "core/model/TaskStatus.h"
#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelane {

// The planner's task. Reading and copying never check it; validate() enforces
// its two rules (a title that is not blank, an estimate of 0 to 1440 minutes).
// A new member is listed in focusTaskFields (FocusTaskFields.h) and in Fields,
// which is how it is created, read and written; until then nothing compiles.
struct FocusTask {
    static constexpr std::int64_t maximumEstimateMinutes = 1440;

    Uuid id;
    std::string title;
    std::string notes;
    std::optional<LocalDay> plannedDay; // none: unscheduled
    std::optional<Instant> scheduledStart;
    std::optional<std::int64_t> estimatedMinutes;
    TaskPriority priority = TaskPriority::normal;
    std::int64_t manualPosition = 0;
    TaskStatus status = TaskStatus::pending;
    std::optional<TaskReminder> reminder; // none: no reminders
    std::optional<Uuid> blockingGroupID;
    Instant createdAt;
    Instant updatedAt;
    std::optional<Instant> startedAt;
    std::optional<Instant> completedAt;
    std::optional<Instant> lastSkippedAt;
    std::int64_t skipCount = 0;
    double accumulatedFocusSeconds = 0;            // closed focus segments
    std::optional<Instant> activeSegmentStartedAt; // present while a segment runs

    // What a new task is made from: every field with the creation defaults.
    // `createdAt` is the caller's `now`; `updatedAt` defaults to it.
    struct Fields {
        Uuid id = Uuid::random();
        std::string title;
        std::string notes;
        std::optional<LocalDay> plannedDay;
        std::optional<Instant> scheduledStart;
        std::optional<std::int64_t> estimatedMinutes;
        TaskPriority priority = TaskPriority::normal;
        std::int64_t manualPosition = 0;
        TaskStatus status = TaskStatus::pending;
        std::optional<TaskReminder> reminder;
        std::optional<Uuid> blockingGroupID;
        Instant createdAt;
        std::optional<Instant> updatedAt;
        std::optional<Instant> startedAt;
        std::optional<Instant> completedAt;
        std::optional<Instant> lastSkippedAt;
        std::int64_t skipCount = 0;
        double accumulatedFocusSeconds = 0;
        std::optional<Instant> activeSegmentStartedAt;
    };

    // A new task: the title trimmed of white space and line breaks (notes kept
    // as typed), then validated. Throws ProductivityValidationError.
    static FocusTask create(Fields fields);

    // Throws ProductivityValidationError for a blank title, then for an
    // estimate outside 0 to 1440.
    void validate() const;

    bool operator==(const FocusTask&) const = default;

    // Strict reading: required keys must be present with their JSON type; a
    // missing or null optional is absent. Neither trims nor validates.
    static FocusTask fromJSON(json::Cursor& value);
};

// Keys sorted; absent optionals left out.
void write(json::Writer& w, const FocusTask& task);

} // namespace kestrelane
