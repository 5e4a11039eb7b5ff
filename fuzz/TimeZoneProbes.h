#pragma once

#include "core/support/TimeZone.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <optional>

namespace kestrelane::fuzz {

// Calendars place instants within about three million years of 1970; the
// probes go somewhat beyond.
inline constexpr std::int64_t calendarReach = 200'000'000'000'000;

// Asks `zone` about instants and wall-clock readings across the calendar's
// reach, and follows its changes of offset around today and the far past and
// future.
inline void probeZone(const TimeZone& zone) {
    for (const std::int64_t start : {-calendarReach, std::int64_t{-2'000'000'000}, std::int64_t{0},
                                     std::int64_t{1'700'000'000}, calendarReach / 2}) {
        std::int64_t at = start;
        for (int step = 0; step < 40; ++step) {
            const std::optional<std::int64_t> next = zone.nextTransitionAfter(at);
            if (!next || *next > calendarReach) {
                break;
            }
            require(*next > at, "the next change comes after the instant asked about");
            require(zone.offsetAt(*next - 1) != zone.offsetAt(*next),
                    "a change of offset changes the offset");
            at = *next;
        }
    }
    for (const std::int64_t local : {-calendarReach, std::int64_t{-1}, std::int64_t{0},
                                     std::int64_t{1'700'000'000}, calendarReach}) {
        // The instant at which clocks read `local`, or, where they skip it,
        // the change that skips it.
        const std::int64_t instant = zone.instantOfLocalTime(local);
        require(instant + zone.offsetAt(instant) >= local,
                "clocks read a wall-clock time at its instant, or skip it there");
    }
}

} // namespace kestrelane::fuzz
