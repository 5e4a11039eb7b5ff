/*
 * Moves the selected day and the reviewed week along with the clock when a new calendar day
 * begins, by comparing the last published instant with the new one. weekStart reduces an instant
 * to the start of its planning week, so that weeks compare by value.
 */
#include "app/CurrentDayFollowing.h"

#include "app/PublishedState.h"
#include "core/model/LocalDay.h"

#include <optional>

namespace kestrelane {

namespace {

std::optional<Instant> weekStart(Instant instant, const Calendar& planningCalendar) {
    const std::optional<DateInterval> week = planningCalendar.weekInterval(instant);
    return week ? std::optional<Instant>(week->start) : std::nullopt;
}

} // namespace

void followCurrentDay(PublishedState& state, Instant now, const Calendar& calendar,
                      const Calendar& planningCalendar) {
    const Instant before = state.now();
    const std::optional<LocalDay> previousDay = LocalDay::containing(before, calendar);
    const std::optional<LocalDay> currentDay = LocalDay::containing(now, calendar);
    // A clock the calendar cannot place moves nothing.
    if (!previousDay || !currentDay || previousDay == currentDay) {
        return;
    }
    if (state.selectedDay() == *previousDay) {
        state.setSelectedDay(*currentDay);
    }
    const std::optional<Instant> previousWeek = weekStart(before, planningCalendar);
    // The review week moves only if it was the week of the last published instant and that week
    // has now ended; a week the user browsed to, or a new day within the same week, leaves it
    // where it is.
    if (previousWeek && previousWeek == weekStart(state.reviewWeekInstant(), planningCalendar) &&
        previousWeek != weekStart(now, planningCalendar)) {
        state.setReviewWeekInstant(now);
    }
}

} // namespace kestrelane
