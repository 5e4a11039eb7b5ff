#include "DateText.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

namespace kestrelane {

namespace {

std::unique_ptr<icu::DateFormat> makeFormat(const std::string& localeName,
                                            const std::string& timeZoneID,
                                            std::string_view skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    const auto pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                      skeleton.data(), static_cast<int32_t>(skeleton.size()))),
                                  status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneID)));
    return format;
}

std::string write(const icu::DateFormat* format, Instant instant) {
    const double millis = instant.unixSeconds() * 1000.0;
    if (!format || !std::isfinite(millis) || std::fabs(millis) > 1.0e17) {
        return {};
    }
    icu::UnicodeString text;
    format->format(millis, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

DateText::DateText(std::string_view localeName, const Calendar& calendar)
    : localeName_(localeName), timeZoneID_(calendar.timeZoneID()),
      weekdayAndDay_(makeFormat(localeName_, timeZoneID_, "EEEd")) {}

DateText::DateText(const DateText& other)
    : localeName_(other.localeName_), timeZoneID_(other.timeZoneID_),
      weekdayAndDay_(other.weekdayAndDay_ ? other.weekdayAndDay_->clone() : nullptr) {}

DateText& DateText::operator=(const DateText& other) {
    if (this != &other) {
        *this = DateText(other);
    }
    return *this;
}

DateText::DateText(DateText&&) noexcept = default;
DateText& DateText::operator=(DateText&&) noexcept = default;
DateText::~DateText() = default;

std::string DateText::weekdayAndDay(Instant instant) const {
    return write(weekdayAndDay_.get(), instant);
}

std::string DateText::format(Instant instant, std::string_view skeleton) const {
    auto found = bySkeleton_.find(skeleton);
    if (found == bySkeleton_.end()) {
        found = bySkeleton_
                    .emplace(std::string(skeleton), makeFormat(localeName_, timeZoneID_, skeleton))
                    .first;
    }
    return write(found->second.get(), instant);
}

} // namespace kestrelane
