#pragma once

#include "core/model/BlockSession.h"
#include "core/model/DomainGroup.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <optional>
#include <vector>

namespace kestrelane {

// The rules of a blocking session and its groups, for the session engine and
// for whoever reads a copy of its values (the pages, the tray).

// At and after its end a session has expired (support/Expiry.h: an end or a
// `now` that is not a number never counts as expired, so it can neither
// unlock nor end a session).
bool hasExpired(const BlockSession& session, Instant now);

// Whether the session may be ended at `now`: a flexible one at any time; a
// strict one cannot end early, only once it has expired.
bool canEndNow(const BlockSession& session, Instant now);

// Whether the user is offered to end the session: only a flexible one. A
// strict one is never ended by the user; the engine finishes it at its end.
bool offersEnd(const BlockSession& session);

// Whether the session keeps the domain rules from being edited: a strict one
// does until it is finished, even after its end time.
bool locksDomains(const BlockSession& session);

// The running session after its stored copy changed (by hand: no program
// changes a session once started): the stored copy, except that a strict
// session is not weakened by it. It keeps its mode and its group, and takes a
// later end but never an earlier one (nor one that is not a number), so that
// an edit of the data file cannot end it early in this program.
BlockSession followedSession(const BlockSession& running, const BlockSession& stored);

// Seconds from `now` to the session's end; 0 after its end or when `now` is
// not a number.
double timeLeft(const BlockSession& session, Instant now);

// The first group with this identifier.
std::optional<DomainGroup> findGroup(const std::vector<DomainGroup>& groups, const Uuid& id);

} // namespace kestrelane
