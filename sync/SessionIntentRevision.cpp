#include "sync/SessionIntentRevision.h"

#include <cmath>

namespace kestrelane::SessionIntentRevision {

std::int64_t value(Instant startedAt, SyncedSessionState state) {
    constexpr double twoToThe62 = 4611686018427387904.0;
    // The largest millisecond count whose doubled value plus one still fits.
    constexpr std::int64_t maxMilliseconds = (std::int64_t{1} << 62) - 1;
    const double milliseconds = startedAt.unixSeconds() * 1000.0;
    std::int64_t whole = 0;
    if (!(milliseconds > 0)) {
        whole = 0; // before 1970, and NaN
    } else if (milliseconds >= twoToThe62) {
        whole = maxMilliseconds; // absurdly far ahead, and infinity
    } else {
        // Below 2^62, so the conversion is exact after truncation.
        whole = static_cast<std::int64_t>(std::trunc(milliseconds));
    }
    return whole * 2 + (state == SyncedSessionState::ended ? 1 : 0);
}

} // namespace kestrelane::SessionIntentRevision
