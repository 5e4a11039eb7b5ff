/*
 * Merges a session intent that arrives from another device with the one held here. A higher
 * revision wins; on equal revisions, an ended state wins, then a later start, then the canonical
 * order of the source device ids. When both describe the same session and either one is strict,
 * the merge keeps strict mode with the earliest start and the latest end. Each result is then
 * normalized against now, so its state agrees with its end time.
 */
#include "sync/SessionIntentReducer.h"

#include "core/support/Expiry.h"
#include "sync/CanonicalOrder.h"

namespace kestrelane::SessionIntentReducer {

namespace {

bool isIncomingPreferred(const SyncedSessionIntent& local, const SyncedSessionIntent& incoming) {
    if (local.revision != incoming.revision) {
        return incoming.revision > local.revision;
    }
    if (local.state != incoming.state) {
        return incoming.state == SyncedSessionState::ended;
    }
    if (local.startedAt != incoming.startedAt) {
        return incoming.startedAt > local.startedAt;
    }
    // Last tie-break: the incoming intent wins only when the local source id sorts first
    // canonically; with equal ids, the local intent is kept.
    return compareCanonically(local.sourceDeviceID, incoming.sourceDeviceID) < 0;
}

SyncedSessionIntent resolveSameSession(const SyncedSessionIntent& local,
                                       const SyncedSessionIntent& incoming, Instant now) {
    SyncedSessionIntent merged = isIncomingPreferred(local, incoming) ? incoming : local;
    if (local.mode == SyncedSessionMode::strict || incoming.mode == SyncedSessionMode::strict) {
        merged.mode = SyncedSessionMode::strict;
        // Example: a strict local intent ending at 10:00 and a flexible incoming intent with a
        // higher revision ending at 09:00 merge into the incoming intent, but strict, ending at
        // 10:00, and starting at the earlier of the two starts.
        merged.endsAt = local.endsAt > incoming.endsAt ? local.endsAt : incoming.endsAt;
        merged.startedAt =
            local.startedAt < incoming.startedAt ? local.startedAt : incoming.startedAt;
        // The state is worked out again from the widened end time, so a session ended by the
        // preferred side becomes active again while that end is still ahead.
        merged.state =
            hasExpired(merged.endsAt, now) ? SyncedSessionState::ended : SyncedSessionState::active;
    }
    return merged;
}

SyncedSessionIntent normalized(SyncedSessionIntent intent, Instant now) {
    const bool expired = hasExpired(intent.endsAt, now);
    if (intent.mode == SyncedSessionMode::strict && !expired) {
        // Whatever a device reported, a strict session runs until its end.
        intent.state = SyncedSessionState::active;
    } else if (expired && intent.state == SyncedSessionState::active) {
        intent.state = SyncedSessionState::ended;
    }
    return intent;
}

} // namespace

SyncedSessionIntent resolve(const std::optional<SyncedSessionIntent>& local,
                            const SyncedSessionIntent& incoming, Instant now) {
    if (!local) {
        return normalized(incoming, now);
    }
    if (local->sessionID == incoming.sessionID) {
        return normalized(resolveSameSession(*local, incoming, now), now);
    }
    // Different sessions: one whole intent is chosen by the same preference, with no merging of
    // modes or times.
    return normalized(isIncomingPreferred(*local, incoming) ? incoming : *local, now);
}

} // namespace kestrelane::SessionIntentReducer
