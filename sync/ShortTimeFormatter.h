#pragma once

#include "core/support/Calendar.h"
#include "core/support/DateFormatter.h"
#include "core/support/Environment.h"
#include "core/support/Instant.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// The time of day of an instant, without the date, in the short style of a
// locale and in a time zone ("9:30 AM" in en_US, "09:30" in de_DE), with the
// operating system's zone rules. A value: copies are independent. Not safe to
// share one value between threads.
class ShortTimeFormatter {
public:
    // The user's LC_TIME locale and time zone (see Calendar::current).
    static ShortTimeFormatter current(const EnvironmentLookup& environment);
    // A locale name ("en_US", "de_DE.UTF-8") and a time zone ("Europe/Berlin",
    // "UTC"); an unknown zone fails with std::invalid_argument.
    ShortTimeFormatter(std::string_view localeName, std::string_view timeZoneID);
    explicit ShortTimeFormatter(const Calendar& calendar);

    // None for an instant that is not finite or lies millions of years away.
    std::optional<std::string> format(Instant instant) const { return format_.format(instant); }

private:
    DateFormatter format_;
};

} // namespace kestrelane
