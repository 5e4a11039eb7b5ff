#pragma once

#include "core/planning/ReminderRequest.h"

#include <string>
#include <vector>

namespace kestrelane {

struct FocusTask;

// Decides which notifications one task should have. Pure: reads no clock,
// schedules nothing.
namespace ReminderPlanner {

// "kestrelane.task." + the task's upper-case UUID + "." + the kind's text.
std::string identifier(const Uuid& taskID, ReminderKind kind);

// The task's reminders, earliest first (equal times keep the order preStart,
// start, overdue). None unless the task is neither completed nor archived, its
// reminder switches are present and enabled, and it has a scheduled start.
// Fire times in the past are kept.
std::vector<ReminderRequest> requests(const FocusTask& task);

} // namespace ReminderPlanner
} // namespace kestrelane
