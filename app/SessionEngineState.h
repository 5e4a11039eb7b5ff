#pragma once

#include "core/blocking/ProtectionStatus.h"
#include "core/blocking/ProtectionWork.h"
#include "core/model/BlockSession.h"
#include "core/model/DomainGroup.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

class SessionEngine;

// Where the running session's block stands, as every page tells it: a site is
// said to be blocked only once the block was written and found in force.
enum class SessionProtection {
    // No session runs.
    noSession,
    inForce,
    // This program is writing the block (it may wait for approval).
    applying,
    // The other program started the session and is to write its block.
    awaitingOtherProgram,
    // Not in force, and nothing is under way: it needs the user.
    notInForce,
};

// A copy of the session engine's published values, taken on the core thread
// and handed to the GUI thread, where the pages read it.
struct SessionEngineState {
    std::vector<DomainGroup> groups;
    std::optional<BlockSession> activeSession;
    ProtectionStatus protectionStatus = ProtectionStatus::off;
    std::optional<std::string> lastError;
    ProtectionWork protectionWork = ProtectionWork::none;
    // The hosts file holds a Kestrelane block while no session runs
    // (SessionEngine::holdsLeftoverBlock).
    bool leftoverBlock = false;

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
    SessionProtection protection() const;
    // Whether websites are blocked though no session runs: every page says
    // so rather than that protection is off.
    bool blocksWithoutSession() const { return !activeSession && leftoverBlock; }
    // The first group with this identifier.
    std::optional<DomainGroup> group(const Uuid& id) const;

    bool operator==(const SessionEngineState&) const = default;
};

} // namespace kestrelane
