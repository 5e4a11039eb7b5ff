#pragma once

#include "support/Calendar.h"
#include "support/DateFormatter.h"
#include "support/Instant.h"

#include <string>
#include <string_view>

namespace kestrelane {

// Dates written with named fields in the order of the calendar's locale, on
// the wall clock of its zone ("Mon 14", "Monday, December 14"). A value; GUI
// thread only.
class DateText {
public:
    explicit DateText(const Calendar& calendar);

    // The abbreviated weekday and the day of the month.
    std::string weekdayAndDay(Instant instant) const;

    // `instant` formatted with an ICU skeleton of named fields ("EEEEMMMMd",
    // "MMMd"); the empty text for an instant that cannot be written.
    std::string format(Instant instant, std::string_view skeleton) const;

private:
    Calendar calendar_;
    DateFormatter weekdayAndDay_;
};

} // namespace kestrelane
