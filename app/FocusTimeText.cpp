/*
 * Formats a task's focused seconds for display, as a running clock and as a rounded-down duration
 * phrase.
 */
#include "app/FocusTimeText.h"

#include "core/support/CheckedMath.h"
#include "core/support/Text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kestrelane {

std::string elapsedClockText(double seconds) {
    // Rounding down keeps the clock from showing a second early; for example, 3725.9 becomes 3725,
    // which prints as 01:02:05.
    std::int64_t n = saturatingInt64(std::floor(seconds));
    if (n < 0) {
        n = 0;
    }
    char text[48];
    // Below an hour only minutes and seconds show, so 125 seconds gives 02:05.
    if (n < 3600) {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(n / 60),
                      static_cast<long long>(n % 60));
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(n / 3600),
                      static_cast<long long>(n % 3600 / 60), static_cast<long long>(n % 60));
    }
    return text;
}

std::string focusedDurationText(double seconds) {
    const std::int64_t minutes = wholeMinutes(seconds);
    // Anything under one whole minute, zero included, gets its own phrase.
    if (minutes < 1) {
        return "Less than 1m focused";
    }
    if (minutes >= 60) {
        return hoursAndMinutes(minutes) + " focused";
    }
    return std::to_string(minutes) + "m focused";
}

} // namespace kestrelane
