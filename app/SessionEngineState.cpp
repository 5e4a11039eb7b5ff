#include "app/SessionEngineState.h"

#include "core/blocking/SessionEngine.h"
#include "core/blocking/SessionRules.h"

namespace kestrelane {

SessionEngineState SessionEngineState::of(const SessionEngine& engine) {
    return {engine.groups(),    engine.activeSession(),  engine.protectionStatus(),
            engine.lastError(), engine.protectionWork(), engine.holdsLeftoverBlock()};
}

double SessionEngineState::remainingTime(Instant now) const {
    return activeSession ? timeLeft(*activeSession, now) : 0;
}

bool SessionEngineState::offersEnd() const {
    return activeSession && kestrelane::offersEnd(*activeSession);
}

bool SessionEngineState::domainsLocked() const {
    return activeSession && locksDomains(*activeSession);
}

SessionProtection SessionEngineState::protection() const {
    if (!activeSession) {
        return SessionProtection::noSession;
    }
    // What is under way comes first: a reapply after a failure is no longer
    // the failure, and a status of the time before it was begun is no claim.
    switch (protectionWork) {
    case ProtectionWork::applying:
        return SessionProtection::applying;
    case ProtectionWork::awaitingOtherProgram:
        return SessionProtection::awaitingOtherProgram;
    case ProtectionWork::none:
        break;
    }
    return protectionStatus == ProtectionStatus::active ? SessionProtection::inForce
                                                        : SessionProtection::notInForce;
}

std::optional<DomainGroup> SessionEngineState::group(const Uuid& id) const {
    return findGroup(groups, id);
}

} // namespace kestrelane
