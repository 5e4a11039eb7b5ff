/*
 * Implements the task editor's working copy: of() builds a draft from a stored task, the picker,
 * priority, blocking and reminder calls edit it in place, and edited() with timeSpent() hand it
 * back to the save. start and startReading change together, set by of() and by pickStart, and
 * startNote reads both through the calendar. actualMinutes comes from editorMinutes and is
 * compared with openingMinutes to choose whether the save replaces the stored seconds.
 */
#include "app/TaskDraft.h"

#include "app/PriorityText.h"
#include "core/support/CheckedMath.h"
#include "core/support/DateFormatter.h"
#include "core/support/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrelane {

namespace {

// The largest time spent the editor holds: its minutes times 60 stay well
// inside a 64-bit count, and the stepper's int holds it.
constexpr std::int64_t minuteLimit = 2'000'000'000;

// "UTC+2", "UTC-3:30", "UTC".
std::string utcOffsetText(std::int32_t seconds) {
    if (seconds == 0) {
        return "UTC";
    }
    // Works in whole minutes of the absolute offset, with the sign written apart: -12600 seconds
    // gives 210 minutes, so "UTC-3", then 210 % 60 = 30 adds ":30". An offset under one minute but
    // not zero writes "UTC+0".
    const std::int32_t minutes = std::abs(seconds) / 60;
    std::string text =
        std::string("UTC") + (seconds < 0 ? "-" : "+") + std::to_string(minutes / 60);
    if (minutes % 60 != 0) {
        const std::string part = std::to_string(minutes % 60);
        // Pads the minutes to two digits: 5 becomes ":05".
        text += ":" + std::string(2 - part.size(), '0') + part;
    }
    return text;
}

} // namespace

std::int64_t editorMinutes(double seconds) {
    // Clamps after the core's rounding, so a negative time reads 0 and anything above minuteLimit
    // reads minuteLimit.
    return std::clamp<std::int64_t>(wholeMinutes(seconds), 0, minuteLimit);
}

Instant startOfMinute(Instant instant) {
    const double seconds = instant.unixSeconds();
    // Infinite or NaN instants come back unchanged, since floor has no minute to give them.
    if (!std::isfinite(seconds)) {
        return instant;
    }
    // floor rounds toward the earlier minute on both sides of the epoch: 125.7 gives 120, and -30
    // gives -60.
    return Instant::fromUnixSeconds(std::floor(seconds / 60.0) * 60.0);
}

TaskDraft TaskDraft::of(const FocusTask& task, Instant now, const Calendar& calendar) {
    TaskDraft draft;
    draft.task = task;
    draft.hasStart = task.scheduledStart.has_value();
    // The picker offers hours and minutes: the offered start is the minute
    // the editor opened in, with no seconds that would follow it into the
    // stored start (and into the moments its reminders fire).
    draft.start = task.scheduledStart.value_or(startOfMinute(now));
    draft.calendar = calendar;
    // A calendar that cannot read the start falls back to the plain single reading, so no note
    // shows.
    draft.startReading = calendar.readingOf(draft.start).value_or(WallClockReading::only);
    draft.actualMinutes = editorMinutes(task.accumulatedFocusSeconds);
    // Kept equal to actualMinutes here so timeSpent() reports a change only after the user moves
    // the stepper.
    draft.openingMinutes = draft.actualMinutes;
    return draft;
}

DateComponents TaskDraft::shownStart() const {
    constexpr double limit = 2.5e11; // seconds: about 7,900 years
    const double seconds = start.unixSeconds();
    // NaN shows as the epoch and infinities clamp to the limit; `start` itself is not touched.
    const double shown = std::isnan(seconds) ? 0.0 : std::clamp(seconds, -limit, limit);
    return calendar.components(Instant::fromUnixSeconds(shown)).value_or(DateComponents{});
}

void TaskDraft::pickStart(CivilDate date, int hour, int minute) {
    if (const std::optional<PickedTime> picked =
            calendar.pickedTime(date, hour, minute, 0, start)) {
        start = picked->instant;
        startReading = picked->reading;
    }
}

std::string TaskDraft::startNote() const {
    if (startReading == WallClockReading::only) {
        return {};
    }
    // A time the formatter cannot write leaves an empty time, and an unknown offset reads as
    // "UTC".
    const std::string time = DateFormatter::shortTime(calendar).format(start).value_or("");
    const std::string offset = utcOffsetText(calendar.utcOffset(start).value_or(0));
    switch (startReading) {
    case WallClockReading::first:
        return "First " + time + ", before the clocks go back (" + offset + ")";
    case WallClockReading::second:
        return "Second " + time + ", after the clocks go back (" + offset + ")";
    case WallClockReading::movedForward:
        return "The clocks skip this time: the start moves forward to " + time + " (" + offset +
               ")";
    case WallClockReading::only:
        break;
    }
    return {};
}

std::int64_t TaskDraft::shownEstimate() const {
    return task.estimatedMinutes.value_or(defaultEstimate);
}

std::string TaskDraft::estimateText(int minutes) {
    return std::to_string(minutes) + " min";
}

std::string TaskDraft::timeSpentText(int minutes) {
    return "Time spent: " + hoursAndMinutes(minutes);
}

std::vector<std::string> TaskDraft::priorityChoices() {
    std::vector<std::string> choices;
    for (const TaskPriority priority : allCases<TaskPriority>()) {
        choices.push_back(priorityTitle(priority));
    }
    return choices;
}

int TaskDraft::priorityIndex() const {
    return rank(task.priority);
}

void TaskDraft::pickPriority(int index) {
    const auto& priorities = allCases<TaskPriority>();
    // Bounds are checked against allCases, so an index past the last priority leaves the task's
    // priority unchanged.
    if (index >= 0 && index < static_cast<int>(priorities.size())) {
        task.priority = priorities[static_cast<std::size_t>(index)];
    }
}

std::vector<std::string> TaskDraft::blockingChoices(const std::vector<DomainGroup>& groups) {
    std::vector<std::string> choices{"None"};
    for (const DomainGroup& group : groups) {
        choices.push_back(group.name);
    }
    return choices;
}

int TaskDraft::blockingIndex(const std::vector<DomainGroup>& groups) const {
    if (!task.blockingGroupID) {
        return 0;
    }
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const DomainGroup& group) {
        return group.id == *task.blockingGroupID;
    });
    // Positions shift by one for the leading "None": the group at position 2 of `groups` is choice
    // 3.
    return found == groups.end() ? -1 : static_cast<int>(found - groups.begin()) + 1;
}

void TaskDraft::pickBlocking(const std::vector<DomainGroup>& groups, int index) {
    // index may equal groups.size(), because choice k maps to groups[k - 1].
    if (index < 0 || index > static_cast<int>(groups.size())) {
        return;
    }
    task.blockingGroupID =
        index == 0 ? std::nullopt
                   : std::optional<Uuid>(groups[static_cast<std::size_t>(index - 1)].id);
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
    // Switching on keeps the sub-switches an existing reminder already held; only a task with none
    // gets the default TaskReminder.
    if (task.reminder) {
        task.reminder->isEnabled = true;
    } else {
        task.reminder = TaskReminder{};
    }
}

void TaskDraft::setTenMinutesBefore(bool on) {
    // Without a reminder the sub-switches have nothing to set, so the change is dropped.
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
    // Whole minutes go back as seconds: 25 minutes store 1500.0.
    result.accumulatedFocusSeconds = static_cast<double>(actualMinutes) * 60.0;
    return result;
}

TimeSpent TaskDraft::timeSpent() const {
    // Moving the stepper away and back again counts as no change and keeps the stored seconds.
    return actualMinutes == openingMinutes ? TimeSpent::keepStored : TimeSpent::replace;
}

} // namespace kestrelane
