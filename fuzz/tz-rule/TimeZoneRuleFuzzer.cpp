// A POSIX time-zone rule, as TZ holds it ("CET-1CEST,M3.5.0,M10.5.0/3") or as
// the last line of a zone file does. Whatever the text, it parses as a rule
// or as none. A rule answers for every instant, its changes of offset come in
// time order, each a real change, and a zone made of it answers for every
// instant a calendar can place.

#include "core/support/PosixTimeZoneRule.h"
#include "core/support/TimeZone.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/TimeZoneProbes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

using namespace kestrelane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto rule = PosixTimeZoneRule::parse(text);
    const auto zone = TimeZone::fromPosixRule(text);
    fuzz::require(rule.has_value() == zone.has_value(), "a rule makes a zone");
    if (!rule) {
        return 0;
    }
    // The rule is followed for billions of years; beyond, it answers all the same.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    for (const std::int64_t at :
         {lowest, lowest + 1, std::int64_t{-1}, std::int64_t{0}, highest - 1, highest}) {
        (void)rule->offsetAt(at);
        if (const auto next = rule->nextTransitionAfter(at)) {
            fuzz::require(*next > at, "the next change comes after the instant asked about");
        }
    }
    fuzz::probeZone(*zone);
    return 0;
}
