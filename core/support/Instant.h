#pragma once

#include <compare>
#include <optional>
#include <string>

namespace kestrelane {

// A point in time: seconds since 1 January 2001 00:00:00 UTC, with fraction.
// This is the form stored in state.json; ISO 8601 text appears only in agent
// results.
class Instant {
public:
    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double unixEpochOffset = 978307200.0;

    constexpr Instant() = default;
    constexpr explicit Instant(double secondsSinceReferenceDate)
        : seconds_(secondsSinceReferenceDate) {}

    static constexpr Instant fromUnixSeconds(double unixSeconds) {
        return Instant(unixSeconds - unixEpochOffset);
    }
    // The current time of the system clock.
    static Instant now();

    constexpr double secondsSinceReferenceDate() const { return seconds_; }
    constexpr double unixSeconds() const { return seconds_ + unixEpochOffset; }
    bool isFinite() const;

    constexpr Instant advanced(double seconds) const { return Instant(seconds_ + seconds); }
    // Seconds from `earlier` to this instant.
    constexpr double secondsSince(Instant earlier) const { return seconds_ - earlier.seconds_; }

    constexpr auto operator<=>(const Instant&) const = default;

private:
    double seconds_ = 0;
};

// "2026-03-02T09:30:00Z": UTC, whole seconds, the fraction dropped (rounded
// toward the earlier second). Years 0001 to 9999 only; an instant outside that
// range or not finite gives no text.
std::optional<std::string> iso8601(Instant instant);

} // namespace kestrelane
