/*
 * Words a duration in the largest of minutes, seconds or milliseconds that divides it exactly.
 */
#include "core/support/DurationText.h"

namespace kestrelane {

std::string durationInWords(std::chrono::milliseconds duration) {
    const auto count = duration.count();
    const auto inUnit = [](long long amount, const char* unit) {
        return std::to_string(amount) + " " + unit + (amount == 1 ? "" : "s");
    };
    // Zero fails both tests and reads "0 milliseconds". 90,000 ms is no whole number of minutes,
    // so it reads "90 seconds".
    if (count != 0 && count % 60'000 == 0) {
        return inUnit(count / 60'000, "minute");
    }
    if (count != 0 && count % 1'000 == 0) {
        return inUnit(count / 1'000, "second");
    }
    return inUnit(count, "millisecond");
}

} // namespace kestrelane
