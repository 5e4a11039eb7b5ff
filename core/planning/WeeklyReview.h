#pragma once

#include "core/model/LocalDay.h"
#include "core/model/TaskPriority.h"
#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <map>
#include <vector>

namespace kestrelane {

// The facts of one calendar week, computed on demand from the task list
// (RecommendationEngine::review) and never stored.
struct WeeklyReview {
    LocalDay weekStart; // the week's first day
    LocalDay weekEnd;   // the day before the following week's first day
    std::int64_t plannedTaskCount = 0;
    std::int64_t completedTaskCount = 0; // planned tasks finished in the week
    double completionRate = 0;           // completed / planned; 0 when nothing is planned
    std::int64_t plannedMinutes = 0;     // estimates of the planned tasks
    std::int64_t actualMinutes = 0;      // focused time of every task finished in the week
    // Finished planned tasks per priority; a priority without any has no entry.
    std::map<TaskPriority, std::int64_t> completedByPriority;
    std::vector<Uuid> carryoverTaskIDs; // unfinished planned tasks, in task-list order
    std::vector<Uuid> skippedTaskIDs;   // planned tasks skipped at least once, by identifier text
    // Estimated minutes of the unfinished planned tasks, per planned day; only
    // days holding at least one of them have an entry.
    std::map<LocalDay, std::int64_t> dailyWorkload;
    std::vector<Uuid> completedTaskIDs; // every task finished in the week, by completion time

    bool operator==(const WeeklyReview&) const = default;

    // Every key required; the two maps as flat arrays of alternating keys and
    // values, pairs in any order, each key at most once.
    static WeeklyReview fromJSON(json::Cursor& value);
};

// Keys sorted; the two maps as flat arrays of alternating keys and values
// (an empty map is []).
void write(json::Writer& w, const WeeklyReview& review);

} // namespace kestrelane
