#include "app/ReminderText.h"

#include "app/DataFileProblem.h"
#include "core/planning/ReminderWarning.h"

namespace kestrelane {

std::string reminderMessage(const ReminderWarning& warning) {
    switch (warning.kind()) {
    case ReminderWarning::Kind::permissionDenied:
        // Said as what a user here can do: nothing was scheduled, so the
        // reminders come only with a save once a notification service runs.
        return "No notification service answered, so reminders cannot show. Start your "
               "desktop's notification service, then save the task again.";
    case ReminderWarning::Kind::schedulingFailed:
        break;
    }
    return "The task was saved, but its reminder could not be scheduled.";
}

std::string storedRemindersMessage(const ReminderWarning& warning) {
    switch (warning.kind()) {
    case ReminderWarning::Kind::permissionDenied:
        return "No notification service answered, so the reminders of your tasks cannot show. "
               "Start your desktop's notification service, then open Kestrelane again.";
    case ReminderWarning::Kind::schedulingFailed:
        break;
    }
    return "The reminders of your tasks could not be scheduled: " + asSentence(warning.message());
}

} // namespace kestrelane
