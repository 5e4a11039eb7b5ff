#include "FocusTimeText.h"

#include "model/FocusTask.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace kestrelane {

namespace {

// A whole number of seconds or minutes from a double that may come from a
// damaged file: not-a-number counts as zero, and values beyond the 64-bit
// range are held at its ends instead of overflowing.
std::int64_t saturatingWhole(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double limit = 9.2e18; // just inside the 64-bit range
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

double focusedSeconds(const FocusTask& task, Instant now) {
    double seconds = task.accumulatedFocusSeconds;
    if (task.activeSegmentStartedAt) {
        const double running = now.secondsSince(*task.activeSegmentStartedAt);
        if (running > 0) {
            seconds += running;
        }
    }
    return seconds;
}

std::string elapsedClockText(double seconds) {
    std::int64_t n = saturatingWhole(std::floor(seconds));
    if (n < 0) {
        n = 0;
    }
    char text[48];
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
    const std::int64_t minutes = saturatingWhole(seconds / 60.0);
    if (minutes < 1) {
        return "Less than 1m focused";
    }
    if (minutes >= 60) {
        return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m focused";
    }
    return std::to_string(minutes) + "m focused";
}

} // namespace kestrelane
