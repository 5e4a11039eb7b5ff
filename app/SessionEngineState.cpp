#include "SessionEngineState.h"

#include "blocking/SessionEngine.h"

namespace kestrelane {

SessionEngineState SessionEngineState::of(const SessionEngine& engine) {
    return {engine.groups(), engine.activeSession(), engine.protectionStatus(), engine.lastError()};
}

double SessionEngineState::remainingTime(Instant now) const {
    if (!activeSession) {
        return 0;
    }
    const double remaining = activeSession->endsAt.secondsSince(now);
    return remaining > 0 ? remaining : 0;
}

std::optional<DomainGroup> SessionEngineState::group(const Uuid& id) const {
    for (const DomainGroup& candidate : groups) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace kestrelane
