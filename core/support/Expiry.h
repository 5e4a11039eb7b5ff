#pragma once

#include "core/support/Instant.h"

namespace kestrelane {

// Whether something that ends at `endsAt` has expired at `now`: at and after
// its end. An end or a `now` that is not a number never counts as expired, so
// a damaged end can neither unlock nor end what it belongs to.
inline bool hasExpired(Instant endsAt, Instant now) {
    return now >= endsAt;
}

} // namespace kestrelane
