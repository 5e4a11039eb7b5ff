#pragma once

#include "Instant.h"

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace kestrelane {

// A day of the proleptic Gregorian calendar, unchecked: any three integers.
struct CivilDate {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;

    auto operator<=>(const CivilDate&) const = default;
};

// The wall-clock reading of an instant in a calendar's time zone.
struct DateComponents {
    std::int64_t year = 0;
    std::int64_t month = 0; // 1 to 12
    std::int64_t day = 0;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0; // 1 = Sunday ... 7 = Saturday

    CivilDate date() const { return {year, month, day}; }
    bool operator==(const DateComponents&) const = default;
};

// A half-open interval of time: start <= t < end.
struct DateInterval {
    Instant start;
    Instant end;

    bool contains(Instant t) const { return start <= t && t < end; }
    bool operator==(const DateInterval&) const = default;
};

// A Gregorian calendar in one time zone with a first day of the week. A value:
// copies are independent. Not safe to share one value between threads.
class Calendar {
public:
    // Weekday numbers as the calendar counts them.
    static constexpr int sunday = 1;
    static constexpr int monday = 2;

    // The user's calendar: the system time zone (TZ, /etc/localtime) and the
    // first weekday of the user's locale.
    static Calendar current();
    // A calendar in the named time zone ("Europe/Berlin", "UTC"); unknown names
    // fail with std::invalid_argument.
    static Calendar fixed(std::string_view timeZoneID, int firstWeekday = sunday);
    static Calendar gregorianUTC() { return fixed("UTC", sunday); }

    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    std::string timeZoneID() const;
    int firstWeekday() const;
    Calendar withFirstWeekday(int weekday) const;

    // The wall-clock reading of `instant`; none for an instant that is not
    // finite or lies millions of years away.
    std::optional<DateComponents> components(Instant instant) const;
    std::optional<CivilDate> day(Instant instant) const;

    // The first moment of the given day. Out-of-range months and days roll over
    // into neighbouring months (month 13 is January of the next year); a day
    // whose midnight is skipped by a clock change starts at the first valid time.
    // None when the numbers are too large to form a date.
    std::optional<Instant> startOfDay(CivilDate date) const;
    // The instant of a wall-clock time on a day (for reminders and tests).
    std::optional<Instant> instant(CivilDate date, int hour, int minute, int second) const;

    // The week (first weekday 00:00 to the same time seven days later) that
    // holds `instant`, half-open.
    std::optional<DateInterval> weekInterval(Instant instant) const;
    // The same wall-clock time `days` calendar days later (or earlier).
    std::optional<Instant> addingDays(std::int64_t days, Instant instant) const;

    // The Gregorian day after `date`, counted at UTC (rolls over like startOfDay).
    static std::optional<CivilDate> gregorianSuccessor(CivilDate date);

private:
    explicit Calendar(std::unique_ptr<icu::Calendar> calendar);
    std::unique_ptr<icu::Calendar> calendar_;
};

} // namespace kestrelane
