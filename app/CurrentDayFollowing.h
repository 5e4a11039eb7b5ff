#pragma once

#include "core/support/Calendar.h"
#include "core/support/Instant.h"

namespace kestrelane {

class PublishedState;

// Before the clock's reading `now` is published: when it falls on another
// calendar day than the last one published, a selected day that was the
// current day becomes the new current day, and a reviewed week that was the
// current week the new current week (in `planningCalendar`). A day or week
// the user chose stays: a page left open overnight, or in the tray for days,
// shows today, and a task added to it is planned on today.
void followCurrentDay(PublishedState& state, Instant now, const Calendar& calendar,
                      const Calendar& planningCalendar);

} // namespace kestrelane
