#include "core/support/RetryBackoff.h"

#include <algorithm>

namespace kestrelane {

bool RetryBackoff::isDue(Instant now) const {
    if (!lastFailure_) {
        return true;
    }
    // Written so that a `now` that is not a number is never due.
    return now < *lastFailure_ || now >= lastFailure_->advanced(wait_);
}

std::optional<Instant> RetryBackoff::nextTry() const {
    if (!lastFailure_) {
        return std::nullopt;
    }
    return lastFailure_->advanced(wait_);
}

void RetryBackoff::failed(Instant now) {
    wait_ = lastFailure_ ? std::min(wait_ * 2, longest_) : first_;
    lastFailure_ = now;
}

void RetryBackoff::reset() {
    lastFailure_.reset();
    wait_ = 0;
}

} // namespace kestrelane
