#pragma once

#include "core/model/FocusTask.h"
#include "core/model/LocalDay.h"

#include <QString>
#include <optional>
#include <vector>

namespace kestrelane {

// What a card on the Week page says of its task.
struct WeekCardText {
    QString title;
    // "Priority high": what the badge reads as.
    QString priority;
    // "25m"; none without an estimate.
    std::optional<QString> estimate;
    // For a stored day that names no calendar day, which puts the card with
    // the unscheduled ones: that day as stored, and that it names none.
    std::optional<QString> dayNote;

    bool operator==(const WeekCardText&) const = default;
};

WeekCardText weekCardText(const FocusTask& task);

// The head of a day's column: the day's label and the name of the button
// that opens the day on the Today page ("Open Mon 14").
struct WeekDayHead {
    LocalDay day;
    QString label;
    QString openName;

    bool operator==(const WeekDayHead&) const = default;
};

// A day column's open estimated work ("1h 30m") and whether it exceeds the
// daily capacity (the column turns orange).
struct WeekDayLoad {
    QString workload;
    bool overloaded = false;

    bool operator==(const WeekDayLoad&) const = default;
};

// A day a card's "Move" menu offers, with its label.
struct MoveDestination {
    LocalDay day;
    QString label;

    bool operator==(const MoveDestination&) const = default;
};

// One entry of a card's "Move" menu: a day of the week shown, or
// "Unscheduled" (no day) last. The card's own place is marked `current`: it
// is no move, and the menu opened from the keyboard starts on the first
// entry that is one.
struct MoveEntry {
    std::optional<LocalDay> day;
    QString label;
    bool current = false;

    bool operator==(const MoveEntry&) const = default;
};

// The entries of the "Move" menu of a card planned on `plannedDay` (none:
// unscheduled), over the week's `days`.
std::vector<MoveEntry> moveEntries(const std::vector<MoveDestination>& days,
                                   const std::optional<LocalDay>& plannedDay);

} // namespace kestrelane
