#include "sync/ShortTimeFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace kestrelane {

namespace {

// Well inside the calendar's range of about 5.8 million years either side of
// 1970.
constexpr double maxUnixSeconds = 1e14;

std::unique_ptr<icu::DateFormat> makeFormat(const icu::Locale& locale, icu::TimeZone* zone) {
    std::unique_ptr<icu::TimeZone> ownedZone(zone);
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    if (!format) {
        throw std::runtime_error("The time format of the locale is not available.");
    }
    format->adoptTimeZone(ownedZone.release());
    return format;
}

} // namespace

ShortTimeFormatter::ShortTimeFormatter(std::unique_ptr<icu::DateFormat> format)
    : format_(std::move(format)) {}

ShortTimeFormatter ShortTimeFormatter::current() {
    return ShortTimeFormatter(
        makeFormat(icu::Locale::getDefault(), icu::TimeZone::detectHostTimeZone()));
}

ShortTimeFormatter::ShortTimeFormatter(std::string_view localeName, std::string_view timeZoneID) {
    const auto id = icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    if (!zone || *zone == icu::TimeZone::getUnknown()) {
        throw std::invalid_argument("Unknown time zone: " + std::string(timeZoneID));
    }
    format_ = makeFormat(icu::Locale(std::string(localeName).c_str()), zone.release());
}

ShortTimeFormatter::ShortTimeFormatter(const ShortTimeFormatter& other)
    : format_(other.format_->clone()) {}

ShortTimeFormatter& ShortTimeFormatter::operator=(const ShortTimeFormatter& other) {
    if (this != &other) {
        format_.reset(other.format_->clone());
    }
    return *this;
}

ShortTimeFormatter::ShortTimeFormatter(ShortTimeFormatter&&) noexcept = default;
ShortTimeFormatter& ShortTimeFormatter::operator=(ShortTimeFormatter&&) noexcept = default;
ShortTimeFormatter::~ShortTimeFormatter() = default;

std::optional<std::string> ShortTimeFormatter::format(Instant instant) const {
    const double unixSeconds = instant.unixSeconds();
    if (!std::isfinite(unixSeconds) || std::fabs(unixSeconds) > maxUnixSeconds) {
        return std::nullopt;
    }
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    format_->format(unixSeconds * 1000.0, text, nullptr, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace kestrelane
