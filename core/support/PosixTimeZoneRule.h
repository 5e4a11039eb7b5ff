#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrelane {

// A time-zone rule in the POSIX form of the TZ variable and of the last line
// of a compiled zone file: "CET-1CEST,M3.5.0,M10.5.0/3", "<+05>-5", "EST5EDT".
// Offsets here are seconds east of UTC (the text counts them west).
class PosixTimeZoneRule {
public:
    // None for a text that is not such a rule. A daylight-saving name without
    // dates takes the United States' rule (second Sunday in March to the first
    // Sunday in November), as the C library's default does.
    static std::optional<PosixTimeZoneRule> parse(std::string_view text);

    std::int32_t standardOffset() const { return standardOffset_; }

    // The offset from UTC in force at `unixSeconds`. More than three billion
    // years from 1970 the rule is not followed: standard time, no changes.
    std::int32_t offsetAt(std::int64_t unixSeconds) const;
    // The first instant after `unixSeconds` at which the offset changes; none
    // for a rule without daylight saving.
    std::optional<std::int64_t> nextTransitionAfter(std::int64_t unixSeconds) const;

private:
    // One end of daylight saving: a day of the year and a local time of day.
    struct DateRule {
        enum class Kind { julianSkippingLeapDay, zeroBasedDay, monthWeekDay };
        Kind kind = Kind::monthWeekDay;
        int day = 0; // Jn: 1 to 365; n: 0 to 365; M: weekday 0 (Sunday) to 6
        int week = 0;
        int month = 0;
        std::int32_t time = 2 * 3600; // -167 to 167 hours

        std::int64_t localSecondsIn(std::int64_t year) const;
    };
    struct Dates {
        DateRule start; // in local standard time
        DateRule end;   // in local daylight-saving time
    };
    struct Change {
        std::int64_t at = 0;
        std::int32_t offset = 0; // in force from `at` on
    };

    struct Changes {
        std::array<Change, 10> items;
        std::size_t size = 0;
    };

    // The changes from two years before `year` to the year after it (at
    // least), in time order, each one a real change of offset.
    Changes changesAround(std::int64_t year) const;

    std::int32_t standardOffset_ = 0;
    std::int32_t daylightOffset_ = 0;
    std::optional<Dates> dates_;
};

} // namespace kestrelane
