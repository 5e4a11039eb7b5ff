/*
 * Builds the text of a task's card on the Week page and the entries of a card's Move menu.
 */
#include "app/WeekPage.h"

#include "app/PlannerFormat.h"
#include "app/PriorityText.h"
#include "qtsupport/QText.h"

namespace kestrelane {

WeekCardText weekCardText(const FocusTask& task) {
    WeekCardText card{qtext(task.title), qtext(prioritySpokenName(task.priority)), std::nullopt};
    if (task.estimatedMinutes) {
        card.estimate = estimateText(*task.estimatedMinutes);
    }
    // A task with no planned day gets no note; only a stored day that names no calendar day gets
    // one.
    if (task.plannedDay && !task.plannedDay->namesCalendarDay()) {
        card.dayNote = QStringLiteral("Stored day ") + storedDayText(*task.plannedDay) +
                       QStringLiteral(" names no calendar day");
    }
    return card;
}

std::vector<MoveEntry> moveEntries(const std::vector<MoveDestination>& days,
                                   const std::optional<LocalDay>& plannedDay) {
    std::vector<MoveEntry> entries;
    entries.reserve(days.size() + 1);
    for (const MoveDestination& destination : days) {
        // The day is compared with an optional, so for an unscheduled card no day entry is marked
        // current. Instead, the trailing "Unscheduled" entry is marked.
        entries.push_back({destination.day, destination.label, destination.day == plannedDay});
    }
    entries.push_back({std::nullopt, QStringLiteral("Unscheduled"), !plannedDay});
    return entries;
}

} // namespace kestrelane
