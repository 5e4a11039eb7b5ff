/*
 * Turns one task into its notification requests. requests() first checks the status, the reminder
 * switches and the scheduled start, then builds up to three requests through request(), each
 * identified by identifier(), and sorts them by fire time. Nothing is scheduled or read from a
 * clock here.
 */
#include "core/planning/ReminderPlanner.h"

#include "core/model/FocusTask.h"

#include <algorithm>

namespace kestrelane::ReminderPlanner {

namespace {

// Offsets are in seconds, as both uses pass them to Instant::advanced.
constexpr double tenMinutes = 600;
constexpr double secondsPerMinute = 60;
// With no estimate, the overdue reminder fires one hour after the start.
constexpr std::int64_t defaultEstimateMinutes = 60;

ReminderRequest request(const FocusTask& task, ReminderKind kind, Instant date, const char* body) {
    return {.id = identifier(task.id, kind),
            .taskID = task.id,
            .kind = kind,
            .fireDate = date,
            .title = task.title,
            .body = body};
}

} // namespace

// The id depends only on the task and the kind, so planning the same task again yields the same
// ids, which lets pending notifications be compared with newly planned ones.
std::string identifier(const Uuid& taskID, ReminderKind kind) {
    return "kestrelane.task." + taskID.text() + "." + std::string(rawValue(kind));
}

std::vector<ReminderRequest> requests(const FocusTask& task) {
    if (!isOpen(task.status) || !task.reminder || !task.reminder->isEnabled ||
        !task.scheduledStart) {
        return {};
    }
    const Instant start = *task.scheduledStart;
    std::vector<ReminderRequest> result;
    if (task.reminder->remindTenMinutesBefore) {
        result.push_back(request(task, ReminderKind::preStart, start.advanced(-tenMinutes),
                                 "Starts in 10 minutes"));
    }
    // Once the checks pass, the start reminder is always added, so the result is never empty from
    // here.
    result.push_back(request(task, ReminderKind::start, start, "Ready to begin"));
    if (task.reminder->remindWhenOverdue) {
        // In floating point: an estimate outside the valid 0 to 1440 cannot overflow.
        const double minutes =
            static_cast<double>(task.estimatedMinutes.value_or(defaultEstimateMinutes));
        result.push_back(request(task, ReminderKind::overdue,
                                 start.advanced(minutes * secondsPerMinute),
                                 "Still unfinished\u2014reschedule or complete it"));
    }
    // A stable sort keeps equal times in insertion order: with an estimate of 0 minutes, overdue
    // fires at the start and stays after the start reminder.
    std::stable_sort(
        result.begin(), result.end(),
        [](const ReminderRequest& a, const ReminderRequest& b) { return a.fireDate < b.fireDate; });
    return result;
}

} // namespace kestrelane::ReminderPlanner
