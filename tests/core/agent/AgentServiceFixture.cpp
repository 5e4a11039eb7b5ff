#include "AgentServiceFixture.h"

namespace kestrelane::testing {

AgentServiceFixture::AgentServiceFixture(ApprovalAuthority authority)
    : stateFile(dir / "Kestrelane" / "state.json"), store(LocalStore(stateFile)),
      service(store, Calendar::fixed("Europe/Berlin", Calendar::monday), authority) {}

void AgentServiceFixture::seed(const PersistedState& state) {
    LocalStore(stateFile).save(state);
}

PersistedState AgentServiceFixture::stored() const {
    return LocalStore(stateFile).load();
}

AgentResponseEnvelope AgentServiceFixture::execute(std::string_view envelopeJSON, Instant now) {
    return service.execute(AgentCommandEnvelope::parse(envelopeJSON), now);
}

std::string AgentServiceFixture::run(std::string_view envelopeJSON, Instant now) {
    return encodeResponse(execute(envelopeJSON, now));
}

FocusTask storedTask(std::string title, TaskStatus status) {
    return FocusTask::create({.title = std::move(title),
                              .status = status,
                              .createdAt = Instant(794044800.0),
                              .updatedAt = Instant(794044800.0)});
}

PersistedState stateWith(std::int64_t revision, std::vector<FocusTask> tasks) {
    PersistedState state = PersistedState::initial();
    state.revision = revision;
    state.tasks = std::move(tasks);
    return state;
}

} // namespace kestrelane::testing
