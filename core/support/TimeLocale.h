#pragma once

#include "core/support/Environment.h"

#include <string>
#include <string_view>

namespace kestrelane {

// The locale that governs dates, as the C library chooses it for LC_TIME: the
// first non-empty of LC_ALL, LC_TIME and LANG, else "C". LC_MESSAGES and the
// other categories play no part.
std::string timeLocaleName(const EnvironmentLookup& environment);

// The ICU locale ID of a POSIX locale name: "de_DE.UTF-8" is "de_DE",
// "ca_ES@valencia" is "ca_ES" (the codeset and modifier dropped), and "C" and
// "POSIX" are "en_US_POSIX".
std::string icuLocaleID(std::string_view posixLocaleName);

// The week of a locale: its first weekday (1 = Sunday ... 7 = Saturday) and the
// fewest days of a year that its first week must hold.
struct WeekRules {
    int firstWeekday = 1;
    int minimalDaysInFirstWeek = 1;

    bool operator==(const WeekRules&) const = default;
};

// The week rules of an ICU locale ID ("de_DE": Monday, 4 days), from the
// locale's region.
WeekRules weekRulesOf(std::string_view icuLocaleID);

} // namespace kestrelane
