#include "ui/planner/TaskDraft.h"

#include "core/support/CheckedMath.h"
#include "core/support/Text.h"

#include <algorithm>
#include <cmath>

namespace kestrelane {

namespace {

// The largest time spent the editor holds: its minutes times 60 stay well
// inside a 64-bit count, and the stepper's int holds it.
constexpr std::int64_t minuteLimit = 2'000'000'000;

} // namespace

std::int64_t editorMinutes(double seconds) {
    return std::clamp<std::int64_t>(wholeMinutes(seconds), 0, minuteLimit);
}

Instant startOfMinute(Instant instant) {
    const double seconds = instant.unixSeconds();
    if (!std::isfinite(seconds)) {
        return instant;
    }
    return Instant::fromUnixSeconds(std::floor(seconds / 60.0) * 60.0);
}

TaskDraft TaskDraft::of(const FocusTask& task, Instant now) {
    TaskDraft draft;
    draft.task = task;
    draft.hasStart = task.scheduledStart.has_value();
    // The picker offers hours and minutes: the offered start is the minute
    // the editor opened in, with no seconds that would follow it into the
    // stored start (and into the moments its reminders fire).
    draft.start = task.scheduledStart.value_or(startOfMinute(now));
    draft.actualMinutes = editorMinutes(task.accumulatedFocusSeconds);
    draft.openingMinutes = draft.actualMinutes;
    return draft;
}

std::int64_t TaskDraft::shownEstimate() const {
    return task.estimatedMinutes.value_or(defaultEstimate);
}

bool TaskDraft::remindMe() const {
    return task.reminder && task.reminder->isEnabled;
}

bool TaskDraft::tenMinutesBefore() const {
    return task.reminder && task.reminder->remindTenMinutesBefore;
}

bool TaskDraft::whenOverdue() const {
    return task.reminder && task.reminder->remindWhenOverdue;
}

void TaskDraft::setRemindMe(bool on) {
    if (!on) {
        // Switched off: a disabled reminder with the default sub-switches,
        // whatever it held before.
        task.reminder = TaskReminder{
            .isEnabled = false, .remindTenMinutesBefore = false, .remindWhenOverdue = true};
        return;
    }
    if (task.reminder) {
        task.reminder->isEnabled = true;
    } else {
        task.reminder = TaskReminder{};
    }
}

void TaskDraft::setTenMinutesBefore(bool on) {
    if (task.reminder) {
        task.reminder->remindTenMinutesBefore = on;
    }
}

void TaskDraft::setWhenOverdue(bool on) {
    if (task.reminder) {
        task.reminder->remindWhenOverdue = on;
    }
}

bool TaskDraft::canSave() const {
    return !isBlank(task.title);
}

FocusTask TaskDraft::edited() const {
    FocusTask result = task;
    if (hasStart) {
        result.scheduledStart = start;
    } else {
        result.scheduledStart.reset();
    }
    result.accumulatedFocusSeconds = static_cast<double>(actualMinutes) * 60.0;
    return result;
}

TimeSpent TaskDraft::timeSpent() const {
    return actualMinutes == openingMinutes ? TimeSpent::keepStored : TimeSpent::replace;
}

} // namespace kestrelane
