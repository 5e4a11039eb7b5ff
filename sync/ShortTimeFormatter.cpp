#include "sync/ShortTimeFormatter.h"

namespace kestrelane {

ShortTimeFormatter::ShortTimeFormatter(const Calendar& calendar)
    : format_(DateFormatter::shortTime(calendar)) {}

ShortTimeFormatter::ShortTimeFormatter(std::string_view localeName, std::string_view timeZoneID)
    : ShortTimeFormatter(Calendar::forLocale(timeZoneID, localeName)) {}

ShortTimeFormatter ShortTimeFormatter::current(const EnvironmentLookup& environment) {
    return ShortTimeFormatter(Calendar::current(environment));
}

} // namespace kestrelane
