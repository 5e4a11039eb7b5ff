#pragma once

#include "core/support/CivilDate.h"
#include "core/support/Environment.h"
#include "core/support/Instant.h"
#include "core/support/TimeZone.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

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

// Which reading of its wall-clock time an instant is, or what became of a
// wall-clock time picked on a night the clocks change.
enum class WallClockReading {
    // The clocks read it once.
    only,
    // Clocks were turned back over it: the first or the second of its two
    // readings.
    first,
    second,
    // Clocks skipped the time picked (turned forward over it): the instant is
    // later by the length of the skip.
    movedForward,
};

// A wall-clock time picked, as an instant.
struct PickedTime {
    Instant instant;
    WallClockReading reading = WallClockReading::only;

    bool operator==(const PickedTime&) const = default;
};

// The proleptic Gregorian calendar in one time zone, with the week of a locale.
// Zone rules are the operating system's (see TimeZone); the locale supplies
// the first weekday, the minimal days of the first week, and the language and
// patterns a DateFormatter uses. A small immutable value: copies share the
// loaded zone, and one value may be shared between threads.
class Calendar {
public:
    // Weekday numbers as the calendar counts them.
    static constexpr int sunday = 1;
    static constexpr int monday = 2;

    // The user's calendar: the time zone from TZ as the C library reads it
    // (/etc/localtime when unset) and the locale from LC_ALL, else LC_TIME,
    // else LANG.
    static Calendar current(const EnvironmentLookup& environment);
    // A calendar in the named zone of the system database ("Europe/Berlin",
    // "UTC") with the given first weekday, in the POSIX locale; unknown names
    // fail with std::invalid_argument.
    static Calendar fixed(std::string_view timeZoneID, int firstWeekday = sunday);
    // The calendar of a user in the named zone whose LC_TIME is `localeName`
    // ("de_DE.UTF-8", "en_US"): the locale's week and language.
    static Calendar forLocale(std::string_view timeZoneID, std::string_view localeName);
    // UTC with Sunday first; needs no zone file.
    static Calendar gregorianUTC();

    std::string timeZoneID() const { return zone_.id(); }
    // The ICU locale ID ("de_DE") whose week and language this calendar has.
    const std::string& localeID() const { return localeID_; }
    int firstWeekday() const { return firstWeekday_; }
    int minimalDaysInFirstWeek() const { return minimalDaysInFirstWeek_; }
    Calendar withFirstWeekday(int weekday) const;

    // Seconds east of UTC in force at `instant`; none for an instant that is
    // not finite or lies millions of years away.
    std::optional<std::int32_t> utcOffset(Instant instant) const;

    // The wall-clock reading of `instant`; none for an instant that is not
    // finite or lies millions of years away.
    std::optional<DateComponents> components(Instant instant) const;
    std::optional<CivilDate> day(Instant instant) const;

    // The first moment of the given day. Out-of-range months and days roll over
    // into neighbouring months (month 13 is January of the next year); a day
    // whose midnight is skipped by a clock change starts at the first valid time.
    // None when the numbers are too large to form a date.
    std::optional<Instant> startOfDay(CivilDate date) const;
    // The instant of a wall-clock time on a day (for reminders and tests). A
    // time that occurs twice is its first occurrence; a skipped time is the
    // first valid time after it.
    std::optional<Instant> instant(CivilDate date, int hour, int minute, int second) const;

    // The instant of a wall-clock time picked in place of `previous` (an
    // edit of that time). Where clocks read the time twice, the reading with
    // the UTC offset in force at `previous` when one has it, else the first:
    // 02:05 of the first pass moved to 02:30 stays in the first pass, 25
    // minutes later rather than 85. Where clocks skip the time, the time read
    // with the offset before the skip, so moved forward by its length (02:30
    // is 03:30 when clocks go from 02:00 to 03:00). None when the numbers
    // cannot form a time.
    std::optional<PickedTime> pickedTime(CivilDate date, int hour, int minute, int second,
                                         Instant previous) const;
    // Which reading of its wall-clock time `instant` is (only, first or
    // second); none for an instant the calendar cannot place.
    std::optional<WallClockReading> readingOf(Instant instant) const;

    // The week (first weekday 00:00 to the same time seven days later) that
    // holds `instant`, half-open.
    std::optional<DateInterval> weekInterval(Instant instant) const;
    // The same wall-clock time `days` calendar days later (or earlier).
    std::optional<Instant> addingDays(std::int64_t days, Instant instant) const;

    // The Gregorian day after `date` (rolls over like startOfDay).
    static std::optional<CivilDate> gregorianSuccessor(CivilDate date);

private:
    Calendar(TimeZone zone, std::string localeID, int firstWeekday, int minimalDaysInFirstWeek);

    // The start of the day `days` days after 1970-01-01 in this zone.
    Instant startOfLocalDay(std::int64_t days) const;

    TimeZone zone_;
    std::string localeID_;
    int firstWeekday_ = sunday;
    int minimalDaysInFirstWeek_ = 1;
};

} // namespace kestrelane
