#pragma once

#include "core/support/Instant.h"
#include "sync/SyncedSessionIntent.h"

#include <cstdint>

namespace kestrelane::SessionIntentRevision {

// The revision of an intent with this start and state: the start in whole
// milliseconds since 1970 (truncated, at least 0), doubled, plus one when
// ended. A later session outranks every version of an earlier one, and ending
// a session raises its revision by exactly one. Starts past 2^62 - 1 ms, or
// not finite, are clamped (NaN counts as 1970) so the result never overflows.
std::int64_t value(Instant startedAt, SyncedSessionState state);

} // namespace kestrelane::SessionIntentRevision
