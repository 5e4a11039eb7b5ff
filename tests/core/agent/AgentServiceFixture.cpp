/*
 * Builds an agent command service over a state file in its own temporary folder and gives tests
 * ways to seed it, read it back and run commands. The stores, the session, recommendation and
 * blocking engines, and the focus coordinator all sit over that one file. The service receives
 * only the optional engines that the setup enables.
 */
#include "tests/core/agent/AgentServiceFixture.h"

namespace kestrelane::testing {

// Members are initialized in their declaration order in the header, so dir exists before stateFile
// is built, and blocker exists before the blocking engine receives it.
AgentServiceFixture::AgentServiceFixture(AgentServiceSetup setup, Calendar calendar)
    : stateFile(dir / "Kestrelane" / "state.json"),
      store(std::make_shared<TaskStore>(
          LocalStore(stateFile).withLargestFile(setup.largestStateFile))),
      sessions(std::make_shared<TaskSessionEngine>(store, calendar)), recommendations(store),
      blocking(std::make_shared<SessionEngine>(
          LocalStore(stateFile).withLargestFile(setup.largestStateFile), blocker)),
      focusCoordinator(std::make_shared<FocusCoordinator>(sessions, blocking)) {
    AgentServiceEngines engines;
    if (setup.focusCoordinator) {
        engines.focusCoordinator = focusCoordinator.get();
    }
    if (setup.blocking) {
        engines.blocking = blocking.get();
    }
    if (setup.reminders) {
        reminders.emplace(scheduler);
        engines.reminders = &*reminders;
    }
    // calendar is moved only here, after the initializer list has passed it to the session engine.
    // The service is declared last, so it is destroyed before the engines whose pointers it holds.
    service = std::make_unique<AgentCommandService>(*store, *sessions, recommendations,
                                                    std::move(calendar), setup.authority, engines);
}

void AgentServiceFixture::seed(const PersistedState& state) {
    // Written through a fresh LocalStore without withLargestFile. The blocking engine then
    // reloads, because it keeps its own view of the file.
    LocalStore(stateFile).save(state);
    blocking->loadPersistedState();
}

PersistedState AgentServiceFixture::stored() const {
    return LocalStore(stateFile).load();
}

AgentResponseEnvelope AgentServiceFixture::execute(std::string_view envelopeJSON, Instant now) {
    return service->execute(AgentCommandEnvelope::parse(envelopeJSON), now);
}

std::string AgentServiceFixture::run(std::string_view envelopeJSON, Instant now) {
    return service->respond(AgentCommandEnvelope::parse(envelopeJSON), now);
}

FocusTask storedTask(std::string title, TaskStatus status) {
    // The fixed creation and update times let states built at different moments compare equal.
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
