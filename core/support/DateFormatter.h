#pragma once

#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <unicode/uversion.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace kestrelane {

// Formats instants as dates or times in a calendar's locale, on the wall clock
// of the calendar's zone as the operating system's rules have it (ICU's own
// zone data is never used). The calendar is Gregorian whatever the locale
// prefers, like Calendar. A zone name in a pattern shows as an offset
// ("GMT+2"). A value: copies are independent. Not safe to share one value
// between threads.
class DateFormatter {
public:
    // The locale's best pattern for an ICU skeleton: "EEEEMMMMd" gives
    // "Monday, March 2" in en_US and "Montag, 2. März" in de_DE; "EEE" the
    // short weekday; "MMMd" "Mar 2".
    static DateFormatter withSkeleton(const Calendar& calendar, std::string_view skeleton);
    // The locale's short time of day: "9:30 AM" in en_US, "09:30" in de_DE.
    static DateFormatter shortTime(const Calendar& calendar);

    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    // None for an instant that is not finite or lies millions of years away.
    std::optional<std::string> format(Instant instant) const;

private:
    DateFormatter(Calendar calendar, std::unique_ptr<icu::DateFormat> format);

    Calendar calendar_;
    std::unique_ptr<icu::DateFormat> format_;
};

} // namespace kestrelane
