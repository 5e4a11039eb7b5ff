/*
 * Builds ICU date formats for a Calendar's locale, forced to Gregorian data, and formats instants
 * on the wall clock of the Calendar's zone. Both factories go through gregorianLocale and
 * withCalendar, so every formatter's ICU format holds a proleptic Gregorian calendar made by
 * makeCalendar. That calendar only serves as a template: format clones it on each call and gives
 * the clone a fixed-offset zone taken from Calendar::utcOffset. The const method therefore changes
 * no shared state, and a copy clones the whole ICU format.
 */
#include "core/support/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace kestrelane {

namespace {

// Before every instant a Calendar can place (about three million years from
// 2001) and after the earliest one ICU can: the Julian calendar never applies.
constexpr UDate gregorianFromMillis = -1.5e17;

// Setting the calendar keyword replaces any calendar the locale ID names, so patterns and month
// and day names come from Gregorian data.
icu::Locale gregorianLocale(const Calendar& calendar) {
    icu::Locale locale(calendar.localeID().c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

// A proleptic Gregorian calendar in GMT for the locale; the zone is set for
// each instant formatted.
std::unique_ptr<icu::Calendar> makeCalendar(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
    // The status of the constructor is checked here as well, together with that of the change
    // date.
    calendar->setGregorianChange(gregorianFromMillis, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("The calendar of the locale is not available.");
    }
    return calendar;
}

std::unique_ptr<icu::DateFormat> withCalendar(std::unique_ptr<icu::DateFormat> format,
                                              const icu::Locale& locale) {
    if (!format) {
        throw std::runtime_error("The date format of the locale is not available.");
    }
    // adoptCalendar takes ownership of the calendar, which is why it is released from the
    // unique_ptr.
    format->adoptCalendar(makeCalendar(locale).release());
    return format;
}

} // namespace

DateFormatter::DateFormatter(Calendar calendar, std::unique_ptr<icu::DateFormat> format)
    : calendar_(std::move(calendar)), format_(std::move(format)) {}

DateFormatter DateFormatter::withSkeleton(const Calendar& calendar, std::string_view skeleton) {
    const icu::Locale locale = gregorianLocale(calendar);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("The date patterns of the locale are not available.");
    }
    // A failing getBestPattern leaves its error in status, and the check after the
    // SimpleDateFormat is built reports it as an unusable skeleton.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                      skeleton.data(), static_cast<int32_t>(skeleton.size()))),
                                  status);
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        throw std::invalid_argument("Unusable date skeleton: " + std::string(skeleton));
    }
    return DateFormatter(calendar, withCalendar(std::move(format), locale));
}

DateFormatter DateFormatter::shortTime(const Calendar& calendar) {
    const icu::Locale locale = gregorianLocale(calendar);
    return DateFormatter(
        calendar, withCalendar(std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(
                                   icu::DateFormat::kShort, locale)),
                               locale));
}

// The ICU format is cloned rather than shared, so that copies stay independent.
DateFormatter::DateFormatter(const DateFormatter& other)
    : calendar_(other.calendar_), format_(other.format_->clone()) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
    if (this != &other) {
        calendar_ = other.calendar_;
        format_.reset(other.format_->clone());
    }
    return *this;
}

DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

std::optional<std::string> DateFormatter::format(Instant instant) const {
    const auto offset = calendar_.utcOffset(instant);
    if (!offset) {
        return std::nullopt;
    }
    // ICU places the instant with the system's offset in force at that moment.
    UErrorCode status = U_ZERO_ERROR;
    // The cloned calendar lets format stay const, and it lets the zone change per instant without
    // touching format_.
    const std::unique_ptr<icu::Calendar> calendar(format_->getCalendar()->clone());
    // The utcOffset result is in seconds and ICU's is in milliseconds: 7200 becomes 7,200,000,
    // which prints as "GMT+2".
    calendar->adoptTimeZone(new icu::SimpleTimeZone(*offset * 1000, u"Etc/Unknown"));
    // Seconds become the milliseconds that UDate counts. A non-finite or out-of-range time sets
    // status, which gives none below.
    calendar->setTime(instant.unixSeconds() * 1000.0, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format_->format(*calendar, text, position);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace kestrelane
