/*
 * Maps instants to wall-clock readings in one zone and back, working in whole Unix seconds and day
 * counts since 1970. An instant goes through wholeUnixSeconds, which refuses non-finite or far-off
 * values. The zone's offset is then added, and the local seconds are split into days and seconds
 * of the day. Wall-clock numbers go the other way through localSeconds, which rolls months and
 * days over via daysOf, and the zone resolves the local seconds to an instant.
 */
#include "core/support/Calendar.h"

#include "core/support/TimeLocale.h"

#include <cmath>
#include <stdexcept>

namespace kestrelane {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Far beyond any real date, and far inside what 64-bit seconds can count.
constexpr double maxAbsSeconds = 1.0e14; // about three million years
// Month and day are capped so that daysOf's sum and the seconds product in localSeconds stay well
// inside 64 bits.
constexpr std::int64_t maxAbsMonthOrDay = 10'000'000;
// Caps addingDays: 10^8 days times 86400 is under 10^13 seconds.
constexpr std::int64_t maxAbsDayOffset = 100'000'000;

const char* const posixLocaleID = "en_US_POSIX";

bool within(std::int64_t value, std::int64_t limit) {
    return value >= -limit && value <= limit;
}

// Years are held to civilYearLimit, while months and days get a looser cap because they roll over
// into neighbouring years.
bool dateInRange(CivilDate date) {
    return within(date.year, civilYearLimit) && within(date.month, maxAbsMonthOrDay) &&
           within(date.day, maxAbsMonthOrDay);
}

// Whole seconds since 1970 (rounded down) of an instant the calendar can place.
std::optional<std::int64_t> wholeUnixSeconds(Instant instant) {
    const double s = instant.secondsSinceReferenceDate();
    if (!std::isfinite(s) || std::fabs(s) >= maxAbsSeconds) {
        return std::nullopt;
    }
    // Floor, not truncation: -0.5 becomes second -1, so an instant just before 1970 lands in the
    // right day.
    return static_cast<std::int64_t>(std::floor(instant.unixSeconds()));
}

// Days since 1970-01-01 of a date, its month and day rolled over; the date
// must be in range.
std::int64_t daysOf(CivilDate date) {
    const std::int64_t monthsFromJanuary = date.month - 1;
    // Month 14 of 2023 is 13 months past January, which gives year 2024 and month 2. Month 0 gives
    // December of the year before. Day 0 then counts back to the last day of the previous month.
    const std::int64_t year = date.year + floorDivide(monthsFromJanuary, 12);
    const std::int64_t month = monthsFromJanuary - floorDivide(monthsFromJanuary, 12) * 12 + 1;
    return daysFromCivil(year, month, 1) + date.day - 1;
}

// The wall-clock time as seconds of local time since 1970-01-01 00:00; none
// when the numbers cannot form a time.
std::optional<std::int64_t> localSeconds(CivilDate date, int hour, int minute, int second) {
    // Hour 24 is let through, so 24:00 counts as the next midnight, and second 60 as second 0 of
    // the next minute.
    if (!dateInRange(date) || hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 ||
        second > 60) {
        return std::nullopt;
    }
    return daysOf(date) * secondsPerDay + hour * 3600 + minute * 60 + second;
}

void checkWeekday(int weekday) {
    if (weekday < 1 || weekday > 7) {
        throw std::invalid_argument("The first weekday must be 1 to 7.");
    }
}

TimeZone namedZone(std::string_view timeZoneID) {
    auto zone = TimeZone::named(timeZoneID);
    if (!zone) {
        throw std::invalid_argument("Unknown time zone: " + std::string(timeZoneID));
    }
    return std::move(*zone);
}

} // namespace

Calendar::Calendar(TimeZone zone, std::string localeID, int firstWeekday,
                   int minimalDaysInFirstWeek)
    : zone_(std::move(zone)), localeID_(std::move(localeID)), firstWeekday_(firstWeekday),
      minimalDaysInFirstWeek_(minimalDaysInFirstWeek) {}

Calendar Calendar::current(const EnvironmentLookup& environment) {
    std::string locale = icuLocaleID(timeLocaleName(environment));
    const WeekRules week = weekRulesOf(locale);
    return Calendar(TimeZone::fromEnvironment(environment), std::move(locale), week.firstWeekday,
                    week.minimalDaysInFirstWeek);
}

Calendar Calendar::fixed(std::string_view timeZoneID, int firstWeekday) {
    checkWeekday(firstWeekday);
    // The minimal days of the first week is set to 1 here rather than read from a locale.
    return Calendar(namedZone(timeZoneID), posixLocaleID, firstWeekday, 1);
}

Calendar Calendar::forLocale(std::string_view timeZoneID, std::string_view localeName) {
    std::string locale = icuLocaleID(localeName);
    const WeekRules week = weekRulesOf(locale);
    return Calendar(namedZone(timeZoneID), std::move(locale), week.firstWeekday,
                    week.minimalDaysInFirstWeek);
}

Calendar Calendar::gregorianUTC() {
    return Calendar(TimeZone::utc(), posixLocaleID, sunday, 1);
}

Calendar Calendar::withFirstWeekday(int weekday) const {
    checkWeekday(weekday);
    Calendar copy(*this);
    copy.firstWeekday_ = weekday;
    return copy;
}

std::optional<std::int32_t> Calendar::utcOffset(Instant instant) const {
    const auto seconds = wholeUnixSeconds(instant);
    if (!seconds) {
        return std::nullopt;
    }
    return zone_.offsetAt(*seconds);
}

std::optional<DateComponents> Calendar::components(Instant instant) const {
    const auto seconds = wholeUnixSeconds(instant);
    if (!seconds) {
        return std::nullopt;
    }
    // The offset is looked up at the UTC second and then added. floorDivide keeps local times
    // before 1970 in their own day: local -1 is day -1 at second 86399.
    const std::int64_t local = *seconds + zone_.offsetAt(*seconds);
    const std::int64_t days = floorDivide(local, secondsPerDay);
    const auto secondOfDay = static_cast<int>(local - days * secondsPerDay);
    const CivilDate date = civilFromDays(days);
    // weekdayFromDays counts 0 = Sunday, so adding 1 gives the 1 = Sunday numbering.
    return DateComponents{date.year,
                          date.month,
                          date.day,
                          secondOfDay / 3600,
                          secondOfDay / 60 % 60,
                          secondOfDay % 60,
                          weekdayFromDays(days) + 1};
}

std::optional<CivilDate> Calendar::day(Instant instant) const {
    const auto parts = components(instant);
    if (!parts) {
        return std::nullopt;
    }
    return parts->date();
}

std::optional<Instant> Calendar::instant(CivilDate date, int hour, int minute, int second) const {
    const std::optional<std::int64_t> local = localSeconds(date, hour, minute, second);
    if (!local) {
        return std::nullopt;
    }
    return Instant::fromUnixSeconds(static_cast<double>(zone_.instantOfLocalTime(*local)));
}

std::optional<PickedTime> Calendar::pickedTime(CivilDate date, int hour, int minute, int second,
                                               Instant previous) const {
    const std::optional<std::int64_t> local = localSeconds(date, hour, minute, second);
    if (!local) {
        return std::nullopt;
    }
    // For a skipped time the later instant is taken. A repeated time falls through to the choice
    // below.
    const TimeZone::LocalTimeReadings readings = zone_.readingsOfLocalTime(*local);
    const auto at = [](std::int64_t seconds) {
        return Instant::fromUnixSeconds(static_cast<double>(seconds));
    };
    switch (readings.kind) {
    case TimeZone::LocalTimeReadings::Kind::once:
        return PickedTime{at(readings.earlier), WallClockReading::only};
    case TimeZone::LocalTimeReadings::Kind::skipped:
        return PickedTime{at(readings.later), WallClockReading::movedForward};
    case TimeZone::LocalTimeReadings::Kind::twice:
        break;
    }
    // The second reading is taken only when the offset at previous matches the later reading's
    // offset and not the earlier one's. If previous cannot be placed, or both offsets match, the
    // first reading is used.
    const std::optional<std::int32_t> kept = utcOffset(previous);
    if (kept && *kept == zone_.offsetAt(readings.later) &&
        *kept != zone_.offsetAt(readings.earlier)) {
        return PickedTime{at(readings.later), WallClockReading::second};
    }
    return PickedTime{at(readings.earlier), WallClockReading::first};
}

std::optional<WallClockReading> Calendar::readingOf(Instant instant) const {
    const auto seconds = wholeUnixSeconds(instant);
    if (!seconds) {
        return std::nullopt;
    }
    // The instant's own local time is resolved again to learn whether it repeats. If it does, only
    // an exact match with the later instant makes it the second reading.
    const TimeZone::LocalTimeReadings readings =
        zone_.readingsOfLocalTime(*seconds + zone_.offsetAt(*seconds));
    if (readings.kind != TimeZone::LocalTimeReadings::Kind::twice) {
        return WallClockReading::only;
    }
    return *seconds == readings.later ? WallClockReading::second : WallClockReading::first;
}

std::optional<Instant> Calendar::startOfDay(CivilDate date) const {
    return instant(date, 0, 0, 0);
}

Instant Calendar::startOfLocalDay(std::int64_t days) const {
    return Instant::fromUnixSeconds(
        static_cast<double>(zone_.instantOfLocalTime(days * secondsPerDay)));
}

std::optional<DateInterval> Calendar::weekInterval(Instant instant) const {
    const auto seconds = wholeUnixSeconds(instant);
    if (!seconds) {
        return std::nullopt;
    }
    const std::int64_t days = floorDivide(*seconds + zone_.offsetAt(*seconds), secondsPerDay);
    // With Monday (2) first, a Wednesday (weekdayFromDays 3) gives (3+1-2+7)%7 = 2 days back, and
    // a Sunday gives 6.
    const int back = (weekdayFromDays(days) + 1 - firstWeekday_ + 7) % 7;
    // The end is the next week's local midnight, not the start plus seven days of seconds. A week
    // with a clock change is therefore an hour shorter or longer.
    return DateInterval{startOfLocalDay(days - back), startOfLocalDay(days - back + 7)};
}

std::optional<Instant> Calendar::addingDays(std::int64_t days, Instant instant) const {
    const auto seconds = wholeUnixSeconds(instant);
    if (!within(days, maxAbsDayOffset) || !seconds) {
        return std::nullopt;
    }
    if (days == 0) {
        return instant; // also the second reading of a repeated hour
    }
    // Whole days are added to the local time before the zone resolves it. 09:15 on the day before
    // clocks go forward, plus one day, is 09:15 again, 23 hours later.
    const std::int64_t local = *seconds + zone_.offsetAt(*seconds) + days * secondsPerDay;
    // The whole shift applied to the original value keeps its fraction of a second.
    return instant.advanced(static_cast<double>(zone_.instantOfLocalTime(local) - *seconds));
}

std::optional<CivilDate> Calendar::gregorianSuccessor(CivilDate date) {
    // The range check comes first because daysOf assumes it. 2023-12-31 gives 2024-01-01, and day
    // 0 of March (the last day of February) gives 1 March.
    if (!dateInRange(date)) {
        return std::nullopt;
    }
    return civilFromDays(daysOf(date) + 1);
}

} // namespace kestrelane
