#pragma once

#include "core/support/Instant.h"
#include "sync/SyncedSessionIntent.h"

#include <optional>

namespace kestrelane::SessionIntentReducer {

// The version of a session to hold from now on, given the one held so far
// (none when nothing is held) and the one that arrived:
// - two versions of one session merge; when either is strict the merge is
//   strict, spans both (earliest start, latest end) and stays active until its
//   end, so a strict session can neither be shortened nor ended early;
// - otherwise the preferred version wins: higher revision, then an ended state,
//   then a later start, then the source identifier that sorts later (the held
//   version on a full tie);
// - the result's state is then brought up to date with `now`, by the one
//   expiry rule (support/Expiry.h: an end or a `now` that is not a number
//   never expires).
// Pure: reads its arguments and changes nothing.
SyncedSessionIntent resolve(const std::optional<SyncedSessionIntent>& local,
                            const SyncedSessionIntent& incoming, Instant now);

} // namespace kestrelane::SessionIntentReducer
