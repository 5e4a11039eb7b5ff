#pragma once

#include "core/support/Instant.h"

#include <optional>

namespace kestrelane {

// When to try again after a failure that repeats: `first` seconds after the
// first failure, then twice as long after each further one, never longer than
// `longest`. A success, or a fresh start asked for by the user, forgets the
// failures. A value type; the caller passes `now`.
class RetryBackoff {
public:
    constexpr RetryBackoff(double first, double longest) : first_(first), longest_(longest) {}

    // Whether a try is due at `now`: always without a failure; after one, once
    // its wait is over. A clock set back before the last failure tries at
    // once rather than wait for it to come round again.
    bool isDue(Instant now) const;
    // When the next try is due; none without a failure.
    std::optional<Instant> nextTry() const;

    // A try at `now` failed: the wait before the next one grows.
    void failed(Instant now);
    // Forgets the failures: the next try is due at once.
    void reset();

private:
    double first_;
    double longest_;
    std::optional<Instant> lastFailure_;
    double wait_ = 0;
};

} // namespace kestrelane
