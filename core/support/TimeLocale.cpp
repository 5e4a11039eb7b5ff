/*
 * Chooses the locale for times from the environment, turns its POSIX name into an ICU locale ID,
 * and asks an ICU calendar for that locale's first weekday and minimal days in the first week.
 */
#include "core/support/TimeLocale.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace kestrelane {

std::string timeLocaleName(const EnvironmentLookup& environment) {
    // The first set, non-empty variable wins, in this order; none gives "C".
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        if (auto value = environment(name); value && !value->empty()) {
            return std::move(*value);
        }
    }
    return "C";
}

std::string icuLocaleID(std::string_view posixLocaleName) {
    // Drops codeset and modifier: "de_DE.UTF-8@euro" gives "de_DE".
    std::string_view name = posixLocaleName.substr(0, posixLocaleName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en_US_POSIX";
    }
    return std::string(name);
}

WeekRules weekRulesOf(std::string_view icuLocaleID) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(std::string(icuLocaleID).c_str());
    // The zone plays no part in week rules; GMT spares looking up the host's.
    const std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
    // Any ICU failure gives a default-constructed WeekRules instead of partial values.
    if (U_FAILURE(status)) {
        return {};
    }
    const WeekRules rules{static_cast<int>(calendar->getFirstDayOfWeek(status)),
                          static_cast<int>(calendar->getMinimalDaysInFirstWeek())};
    return U_SUCCESS(status) ? rules : WeekRules{};
}

} // namespace kestrelane
