#pragma once

#include "support/Instant.h"

#include <unicode/uversion.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace kestrelane {

// The time of day of an instant, without the date, in the short style of a
// locale and in a time zone ("9:30 AM" in en_US, "09:30" in de_DE). A value:
// copies are independent. Not safe to share one value between threads.
class ShortTimeFormatter {
public:
    // The user's locale and the system time zone.
    static ShortTimeFormatter current();
    // A locale name ("en_US", "de_DE") and a time zone ("Europe/Berlin",
    // "UTC"); an unknown zone fails with std::invalid_argument.
    ShortTimeFormatter(std::string_view localeName, std::string_view timeZoneID);

    ShortTimeFormatter(const ShortTimeFormatter& other);
    ShortTimeFormatter& operator=(const ShortTimeFormatter& other);
    ShortTimeFormatter(ShortTimeFormatter&&) noexcept;
    ShortTimeFormatter& operator=(ShortTimeFormatter&&) noexcept;
    ~ShortTimeFormatter();

    // None for an instant that is not finite or lies millions of years away.
    std::optional<std::string> format(Instant instant) const;

private:
    explicit ShortTimeFormatter(std::unique_ptr<icu::DateFormat> format);
    std::unique_ptr<icu::DateFormat> format_;
};

} // namespace kestrelane
