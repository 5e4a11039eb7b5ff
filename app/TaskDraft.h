#pragma once

#include "core/model/DomainGroup.h"
#include "core/model/FocusTask.h"
#include "core/planning/TimeSpent.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelane {

// The task editor's private working copy of one task, made once when the
// editor opens. Title, notes, priority, estimate, reminder and blocking group
// are edited in `task` directly; every other field passes through untouched.
struct TaskDraft {
    // Range and step of the estimate, and what an unset estimate shows.
    static constexpr int minimumEstimate = 5;
    static constexpr int maximumEstimate = 720;
    static constexpr int estimateStep = 5;
    static constexpr int defaultEstimate = 25;
    // Range and step of the time spent, in minutes.
    static constexpr int maximumTimeSpent = 1440;
    static constexpr int timeSpentStep = 5;

    FocusTask task;
    // The "Schedule a start time" switch and the "Start" picker's value (the
    // minute the draft was made in when the task has no start).
    bool hasStart = false;
    Instant start;
    // Which reading of its wall-clock time `start` is where the clocks read
    // it twice, or that the time picked was one they skip.
    WallClockReading startReading = WallClockReading::only;
    // The user's calendar: the picker's wall clock.
    Calendar calendar = Calendar::gregorianUTC();
    // The recorded focus time in whole minutes, never negative.
    std::int64_t actualMinutes = 0;
    // What actualMinutes was when the draft was made.
    std::int64_t openingMinutes = 0;

    // The working copy of `task`; `now` is the start offered when it has none.
    static TaskDraft of(const FocusTask& task, Instant now, const Calendar& calendar);

    // The wall-clock time the "Start" picker shows. A start read from a
    // damaged file may lie anywhere (or be no number): it shows within the
    // picker's years, and stays as stored unless the user picks another.
    DateComponents shownStart() const;
    // The user picked a day and a time in the "Start" picker (whole minutes:
    // seconds kept from before go). On a night the clocks go back, a time
    // they read twice keeps the pass the start was in; one they skip moves
    // forward by the length of the skip.
    void pickStart(CivilDate date, int hour, int minute);
    // The note beside the picker on such a night: which of the two readings
    // it shows ("First 2:30 AM, before the clocks go back (UTC+2)"), or where
    // a skipped time went; empty on any other.
    std::string startNote() const;

    // The estimate the stepper shows: the stored one, or 25 when unset.
    std::int64_t shownEstimate() const;
    // The steppers' texts: "25 min", and "Time spent: 0h 25m".
    static std::string estimateText(int minutes);
    static std::string timeSpentText(int minutes);

    // The priority picker's choices, most urgent first ("Critical", …), the
    // task's priority's place among them, and what the user's pick of one
    // sets (an index outside them sets nothing).
    static std::vector<std::string> priorityChoices();
    int priorityIndex() const;
    void pickPriority(int index);

    // The blocking picker's choices: "None", then the name of each of
    // `groups`, in order. The task's group's place among them: 0 for none,
    // and -1 (no entry shows) for a group that is not among `groups` any
    // more, until one is picked. What the user's pick sets (-1, or an index
    // outside them, sets nothing).
    static std::vector<std::string> blockingChoices(const std::vector<DomainGroup>& groups);
    int blockingIndex(const std::vector<DomainGroup>& groups) const;
    void pickBlocking(const std::vector<DomainGroup>& groups, int index);

    // The reminder switches as shown.
    bool remindMe() const;
    bool tenMinutesBefore() const;
    bool whenOverdue() const;
    // What the user's change of each switch sets.
    void setRemindMe(bool on);
    void setTenMinutesBefore(bool on);
    void setWhenOverdue(bool on);

    // Save is offered while the title holds more than white space.
    bool canSave() const;
    // The task handed to the save: the start as scheduled (or cleared) and
    // the focus time as the whole minutes shown.
    FocusTask edited() const;
    // Whether the save replaces the stored focused seconds: only when the
    // user changed the time spent. Otherwise the stored value, which may hold
    // seconds past the last minute or time added while the editor was open,
    // is kept.
    TimeSpent timeSpent() const;
};

// The start of the minute `instant` falls in.
Instant startOfMinute(Instant instant);

// The core's wholeMinutes of `seconds` held to the editor's range: never
// negative, and a time too large for the editor saturates.
std::int64_t editorMinutes(double seconds);

} // namespace kestrelane
