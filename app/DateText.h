#pragma once

#include "support/Calendar.h"
#include "support/Instant.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace kestrelane {

// Dates written with named fields in a locale's own order and the calendar's
// time zone ("Mon 14", "Monday, December 14"). A value; GUI thread only.
class DateText {
public:
    DateText(std::string_view localeName, const Calendar& calendar);
    DateText(const DateText& other);
    DateText& operator=(const DateText& other);
    DateText(DateText&&) noexcept;
    DateText& operator=(DateText&&) noexcept;
    ~DateText();

    // The abbreviated weekday and the day of the month.
    std::string weekdayAndDay(Instant instant) const;

    // `instant` formatted with an ICU skeleton of named fields ("EEEEMMMMd",
    // "MMMd"); the empty text for an instant that cannot be written. Each
    // skeleton's pattern is worked out once per value and kept: a view that
    // holds its DateText formats many days cheaply.
    std::string format(Instant instant, std::string_view skeleton) const;

private:
    std::string localeName_;
    std::string timeZoneID_;
    std::unique_ptr<icu::DateFormat> weekdayAndDay_;
    mutable std::map<std::string, std::unique_ptr<icu::DateFormat>, std::less<>> bySkeleton_;
};

} // namespace kestrelane
