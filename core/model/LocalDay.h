#pragma once

#include "core/support/Calendar.h"
#include "core/support/JsonFwd.h"

#include <compare>
#include <cstdint>
#include <optional>

namespace kestrelane {

// A calendar day without time or time zone. Unchecked: any three integers form
// a day, ordered by year, then month, then day.
struct LocalDay {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;

    // The day on which `instant` falls in `calendar`; none for an instant the
    // calendar cannot place (not finite, millions of years away).
    static std::optional<LocalDay> containing(Instant instant, const Calendar& calendar);

    // The first moment of this day in `calendar`; none when the numbers cannot
    // form a date. Impossible days roll over (30 February is 1 or 2 March).
    std::optional<Instant> date(const Calendar& calendar) const;

    CivilDate civil() const { return {year, month, day}; }
    // Whether the numbers name a day of the calendar as they are (not
    // 2026-13-45, which a calendar rolls over, nor 99999999999-1-1): a day
    // that does not is shown as stored and planned on no day.
    bool namesCalendarDay() const { return kestrelane::namesCalendarDay(civil()); }
    static LocalDay from(CivilDate date) { return {date.year, date.month, date.day}; }

    auto operator<=>(const LocalDay&) const = default;

    // {"day":…,"month":…,"year":…}, all three required.
    static LocalDay fromJSON(json::Cursor& value);
};

void write(json::Writer& w, const LocalDay& day);

} // namespace kestrelane

template <>
struct std::hash<kestrelane::LocalDay> {
    std::size_t operator()(const kestrelane::LocalDay& d) const noexcept {
        // Unsigned arithmetic: wraps instead of overflowing for absurd days.
        const auto y = static_cast<std::uint64_t>(d.year);
        const auto m = static_cast<std::uint64_t>(d.month);
        const auto day = static_cast<std::uint64_t>(d.day);
        return static_cast<std::size_t>((y * 1000003u + m) * 1000003u + day);
    }
};
