/*
 * Reads the system clock as an Instant and formats an Instant as ISO 8601 UTC text. The formatter
 * floors to whole Unix seconds, checks the range, splits the value into days and second of day,
 * turns the days into a civil date, and writes each field into a fixed template.
 */
#include "core/support/Instant.h"

#include <chrono>
#include <cmath>
#include <string>

namespace kestrelane {

Instant Instant::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // duration<double> keeps the sub-second fraction of the clock's count.
    return fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

bool Instant::isFinite() const {
    return std::isfinite(seconds_);
}

namespace {

// Days since 1970-01-01 to a proleptic Gregorian civil date (H. Hinnant's algorithm).
void civilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
    days += 719468;
    // Floor division, so negative day counts fall in the earlier 400-year era.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // mp counts months from March; values 10 and 11 are January and February, which belong to the
    // following year (hence the +1 below).
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

std::optional<std::string> iso8601(Instant instant) {
    // 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z as Unix seconds.
    constexpr double earliest = -62135596800.0;
    constexpr double pastLatest = 253402300800.0;
    const double unix = std::floor(instant.unixSeconds());
    // The range check also keeps the cast to long long valid and the year at four digits.
    if (!std::isfinite(unix) || unix < earliest || unix >= pastLatest) {
        return std::nullopt;
    }
    const auto total = static_cast<long long>(unix);
    long long days = total / 86400;
    long long secondsOfDay = total % 86400;
    // % truncates toward zero: total -1 gives days 0 and seconds -1, corrected to day -1 and 86399
    // (1969-12-31T23:59:59).
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        days -= 1;
    }
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    // "YYYY-MM-DDTHH:MM:SSZ", each field of fixed width (the year is 1 to
    // 9999): written digit by digit, as agent results hold many dates.
    std::string text = "0000-00-00T00:00:00Z";
    // Writes `width` digits ending at index `end`, least significant first: put(3, 2026, 4) fills
    // indexes 3 to 0 with 6, 2, 0, 2.
    const auto put = [&](std::size_t end, long long value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i, value /= 10) {
            text[end - i] = static_cast<char>('0' + value % 10);
        }
    };
    put(3, year, 4);
    put(6, month, 2);
    put(9, day, 2);
    put(12, secondsOfDay / 3600, 2);
    put(15, secondsOfDay / 60 % 60, 2);
    put(18, secondsOfDay % 60, 2);
    return text;
}

} // namespace kestrelane
