#include "Instant.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace kestrelane {

Instant Instant::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

bool Instant::isFinite() const {
    return std::isfinite(seconds_);
}

namespace {

// Days since 1970-01-01 to a proleptic Gregorian civil date (H. Hinnant's algorithm).
void civilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

std::optional<std::string> iso8601(Instant instant) {
    // 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z as Unix seconds.
    constexpr double earliest = -62135596800.0;
    constexpr double pastLatest = 253402300800.0;
    const double unix = std::floor(instant.unixSeconds());
    if (!std::isfinite(unix) || unix < earliest || unix >= pastLatest) {
        return std::nullopt;
    }
    const auto total = static_cast<long long>(unix);
    long long days = total / 86400;
    long long secondsOfDay = total % 86400;
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        days -= 1;
    }
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    // Room for any value of the types, so the compiler can see nothing is cut.
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", year, month, day,
                  secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
    return std::string(text);
}

} // namespace kestrelane
