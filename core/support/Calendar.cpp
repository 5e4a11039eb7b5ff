#include "Calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <stdexcept>

namespace kestrelane {

namespace {

// ICU works in int32 fields and milliseconds; keep arguments far inside what it
// can compute without overflowing.
constexpr double maxAbsSeconds = 1.0e14; // about three million years
constexpr std::int64_t maxAbsYear = 1'000'000;
constexpr std::int64_t maxAbsMonthOrDay = 10'000'000;
constexpr std::int64_t maxAbsDayOffset = 100'000'000;

std::unique_ptr<icu::Calendar> makeCalendar(icu::TimeZone* zone, int firstWeekday) {
    UErrorCode status = U_ZERO_ERROR;
    // The Gregorian calendar always, whatever calendar the locale prefers.
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("The calendar could not be created.");
    }
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday));
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar;
}

bool instantInRange(Instant instant) {
    const double s = instant.secondsSinceReferenceDate();
    return std::isfinite(s) && std::fabs(s) < maxAbsSeconds;
}

bool within(std::int64_t value, std::int64_t limit) {
    return value >= -limit && value <= limit;
}

bool dateInRange(CivilDate date) {
    return within(date.year, maxAbsYear) && within(date.month, maxAbsMonthOrDay) &&
           within(date.day, maxAbsMonthOrDay);
}

// Sets the calendar to `instant`; false when ICU refuses.
bool setInstant(icu::Calendar& calendar, Instant instant) {
    if (!instantInRange(instant)) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(instant.unixSeconds() * 1000.0, status);
    return U_SUCCESS(status);
}

std::optional<Instant> currentInstant(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(millis)) {
        return std::nullopt;
    }
    return Instant::fromUnixSeconds(millis / 1000.0);
}

int field(icu::Calendar& calendar, UCalendarDateFields which, UErrorCode& status) {
    return calendar.get(which, status);
}

} // namespace

Calendar::Calendar(std::unique_ptr<icu::Calendar> calendar) : calendar_(std::move(calendar)) {}

Calendar::Calendar(const Calendar& other) : calendar_(other.calendar_->clone()) {}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) {
        calendar_.reset(other.calendar_->clone());
    }
    return *this;
}

Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

Calendar Calendar::current() {
    icu::TimeZone* zone = icu::TimeZone::detectHostTimeZone();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> localeCalendar(
        icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    int firstWeekday = sunday;
    if (U_SUCCESS(status)) {
        firstWeekday = localeCalendar->getFirstDayOfWeek(status);
        if (U_FAILURE(status)) {
            firstWeekday = sunday;
        }
    }
    return Calendar(makeCalendar(zone, firstWeekday));
}

Calendar Calendar::fixed(std::string_view timeZoneID, int firstWeekday) {
    if (firstWeekday < 1 || firstWeekday > 7) {
        throw std::invalid_argument("The first weekday must be 1 to 7.");
    }
    const auto id = icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    if (*zone == icu::TimeZone::getUnknown()) {
        throw std::invalid_argument("Unknown time zone: " + std::string(timeZoneID));
    }
    return Calendar(makeCalendar(zone.release(), firstWeekday));
}

std::string Calendar::timeZoneID() const {
    icu::UnicodeString id;
    calendar_->getTimeZone().getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

int Calendar::firstWeekday() const {
    UErrorCode status = U_ZERO_ERROR;
    return calendar_->getFirstDayOfWeek(status);
}

Calendar Calendar::withFirstWeekday(int weekday) const {
    if (weekday < 1 || weekday > 7) {
        throw std::invalid_argument("The first weekday must be 1 to 7.");
    }
    Calendar copy(*this);
    copy.calendar_->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekday));
    return copy;
}

std::optional<DateComponents> Calendar::components(Instant instant) const {
    if (!setInstant(*calendar_, instant)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    DateComponents result;
    result.year = field(*calendar_, UCAL_EXTENDED_YEAR, status);
    result.month = field(*calendar_, UCAL_MONTH, status) + 1;
    result.day = field(*calendar_, UCAL_DATE, status);
    result.hour = field(*calendar_, UCAL_HOUR_OF_DAY, status);
    result.minute = field(*calendar_, UCAL_MINUTE, status);
    result.second = field(*calendar_, UCAL_SECOND, status);
    result.weekday = field(*calendar_, UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return result;
}

std::optional<CivilDate> Calendar::day(Instant instant) const {
    const auto parts = components(instant);
    if (!parts) {
        return std::nullopt;
    }
    return parts->date();
}

std::optional<Instant> Calendar::instant(CivilDate date, int hour, int minute, int second) const {
    if (!dateInRange(date) || hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 ||
        second > 60) {
        return std::nullopt;
    }
    calendar_->clear();
    calendar_->set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(date.year));
    calendar_->set(UCAL_MONTH, static_cast<int32_t>(date.month - 1));
    calendar_->set(UCAL_DATE, static_cast<int32_t>(date.day));
    calendar_->set(UCAL_HOUR_OF_DAY, hour);
    calendar_->set(UCAL_MINUTE, minute);
    calendar_->set(UCAL_SECOND, second);
    return currentInstant(*calendar_);
}

std::optional<Instant> Calendar::startOfDay(CivilDate date) const {
    return instant(date, 0, 0, 0);
}

std::optional<DateInterval> Calendar::weekInterval(Instant instant) const {
    const auto parts = components(instant);
    if (!parts) {
        return std::nullopt;
    }
    const int back = (parts->weekday - firstWeekday() + 7) % 7;
    const auto first = startOfDay({parts->year, parts->month, parts->day - back});
    if (!first) {
        return std::nullopt;
    }
    const auto firstParts = components(*first);
    if (!firstParts) {
        return std::nullopt;
    }
    const auto next = startOfDay({firstParts->year, firstParts->month, firstParts->day + 7});
    if (!next) {
        return std::nullopt;
    }
    return DateInterval{*first, *next};
}

std::optional<Instant> Calendar::addingDays(std::int64_t days, Instant instant) const {
    if (!within(days, maxAbsDayOffset) || !setInstant(*calendar_, instant)) {
        return std::nullopt;
    }
    const auto before = currentInstant(*calendar_);
    UErrorCode status = U_ZERO_ERROR;
    calendar_->add(UCAL_DATE, static_cast<int32_t>(days), status);
    const auto after = currentInstant(*calendar_);
    if (U_FAILURE(status) || !before || !after) {
        return std::nullopt;
    }
    // Apply ICU's whole shift to the original value so its fraction of a second survives.
    return instant.advanced(after->secondsSince(*before));
}

std::optional<CivilDate> Calendar::gregorianSuccessor(CivilDate date) {
    if (!dateInRange(date)) {
        return std::nullopt;
    }
    const Calendar utc = gregorianUTC();
    const auto start = utc.startOfDay({date.year, date.month, date.day + 1});
    if (!start) {
        return std::nullopt;
    }
    return utc.day(*start);
}

} // namespace kestrelane
