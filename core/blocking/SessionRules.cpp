/*
 * Holds pure rules over a BlockSession and a caller's `now`, decided by the session's mode and
 * end. The expiry test is delegated to the Instant overload in support/Expiry.h, which the other
 * time checks build on.
 */
#include "core/blocking/SessionRules.h"

#include "core/support/Expiry.h"

namespace kestrelane {

bool hasExpired(const BlockSession& session, Instant now) {
    return hasExpired(session.endsAt, now);
}

bool canEndNow(const BlockSession& session, Instant now) {
    // A flexible session returns true without looking at the time, so even an end that is not a
    // number lets it end.
    return session.mode != SessionMode::strict || hasExpired(session, now);
}

bool offersEnd(const BlockSession& session) {
    return session.mode != SessionMode::strict;
}

bool locksDomains(const BlockSession& session) {
    return session.mode == SessionMode::strict;
}

BlockSession followedSession(const BlockSession& running, const BlockSession& stored) {
    BlockSession followed = stored;
    if (running.mode == SessionMode::strict) {
        followed.mode = SessionMode::strict;
        followed.group = running.group;
        // Written so that an end that is not a number keeps the running one.
        if (!(running.endsAt < stored.endsAt)) {
            followed.endsAt = running.endsAt;
        }
    }
    return followed;
}

double timeLeft(const BlockSession& session, Instant now) {
    const double remaining = session.endsAt.secondsSince(now);
    // A past end gives a negative difference and a NaN fails the test; both come out as 0.
    return remaining > 0 ? remaining : 0;
}

// A linear scan that returns a copy of the matching group, not a reference into `groups`.
std::optional<DomainGroup> findGroup(const std::vector<DomainGroup>& groups, const Uuid& id) {
    for (const DomainGroup& candidate : groups) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace kestrelane
