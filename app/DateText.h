#pragma once

#include "core/support/Calendar.h"
#include "core/support/DateFormatter.h"
#include "core/support/Instant.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kestrelane {

// Dates written with named fields in the order of the calendar's locale, on
// the wall clock of its zone ("Mon 14", "Monday, December 14"). Making a
// formatter for a skeleton costs milliseconds (the locale's patterns are
// loaded), so each skeleton's is made once and kept. GUI thread only.
class DateText {
public:
    explicit DateText(const Calendar& calendar);

    // The abbreviated weekday and the day of the month.
    std::string weekdayAndDay(Instant instant) const;

    // `instant` formatted with an ICU skeleton of named fields ("EEEEMMMMd",
    // "MMMd"); the empty text for an instant that cannot be written.
    std::string format(Instant instant, std::string_view skeleton) const;

private:
    const DateFormatter& formatter(std::string_view skeleton) const;

    Calendar calendar_;
    mutable std::map<std::string, DateFormatter, std::less<>> formatters_;
};

} // namespace kestrelane
