#include "app/SessionEngineState.h"

#include "core/blocking/SessionEngine.h"
#include "core/blocking/SessionRules.h"

namespace kestrelane {

SessionEngineState SessionEngineState::of(const SessionEngine& engine) {
    return {engine.groups(), engine.activeSession(), engine.protectionStatus(), engine.lastError()};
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

std::optional<DomainGroup> SessionEngineState::group(const Uuid& id) const {
    return findGroup(groups, id);
}

} // namespace kestrelane
