#pragma once

#include "core/blocking/ProtectionStatus.h"
#include "core/model/BlockSession.h"
#include "core/model/DomainGroup.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

class SessionEngine;

// A copy of the session engine's published values, taken on the core thread
// and handed to the GUI thread, where the pages read it.
struct SessionEngineState {
    std::vector<DomainGroup> groups;
    std::optional<BlockSession> activeSession;
    ProtectionStatus protectionStatus = ProtectionStatus::off;
    std::optional<std::string> lastError;

    // The engine's values as they stand (core thread only).
    static SessionEngineState of(const SessionEngine& engine);

    // The engine's own rules (SessionRules.h) over the copied session.
    // Seconds from `now` to the session's end; 0 without a session, after its
    // end, or when `now` is not a number.
    double remainingTime(Instant now) const;
    // Whether there is a session the user is offered to end (a flexible one).
    bool offersEnd() const;
    // Whether the session keeps the domain rules from being edited (a strict
    // one, until the engine has finished it).
    bool domainsLocked() const;
    // The first group with this identifier.
    std::optional<DomainGroup> group(const Uuid& id) const;

    bool operator==(const SessionEngineState&) const = default;
};

} // namespace kestrelane
