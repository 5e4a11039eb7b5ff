#pragma once

#include <string>

namespace kestrelane {

class ReminderWarning;

// What the alert says when the reminders of a task just saved could not be
// scheduled.
std::string reminderMessage(const ReminderWarning& warning);

// What the alert says when the reminders of the stored tasks could not be
// scheduled (at start, after the data was replaced).
std::string storedRemindersMessage(const ReminderWarning& warning);

} // namespace kestrelane
