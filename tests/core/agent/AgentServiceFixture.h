#pragma once

#include "core/agent/AgentCommandService.h"
#include "core/blocking/SessionEngine.h"
#include "core/model/FocusTask.h"
#include "core/planning/FocusCoordinator.h"
#include "core/planning/RecommendationEngine.h"
#include "core/planning/ReminderCoordinator.h"
#include "core/planning/TaskSessionEngine.h"
#include "core/store/TaskStore.h"
#include "tests/core/blocking/FakeBlockingEngine.h"
#include "tests/core/planning/FakeReminderScheduler.h"
#include "tests/testing/TemporaryDirectory.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane::testing {

// 2026-03-02T09:30:00Z, the time of every command unless a test says otherwise.
inline constexpr Instant testNow{794136600.0};
inline constexpr std::string_view testNowText = "2026-03-02T09:30:00Z";

// Which of the collaborators that a program may leave out the service gets;
// by default those that the command-line tool gives it.
struct AgentServiceSetup {
    ApprovalAuthority authority = ApprovalAuthority::untrustedAgent;
    bool focusCoordinator = true;
    bool blocking = true;
    bool reminders = false;
    // The largest state file the stores read and write (lowered by tests of
    // what happens at the limit).
    std::uint64_t largestStateFile = maximumReadableFileBytes;
};

// A service over a state file in its own temporary folder, with a fixed
// calendar, the time injected, and fakes behind the blocking engine and the
// reminders. The engines exist whatever the setup; the service gets only those
// that the setup names.
class AgentServiceFixture {
public:
    explicit AgentServiceFixture(AgentServiceSetup setup = {},
                                 Calendar calendar = Calendar::fixed("Europe/Berlin",
                                                                     Calendar::monday));
    explicit AgentServiceFixture(ApprovalAuthority authority)
        : AgentServiceFixture(AgentServiceSetup{.authority = authority}) {}

    // Saves `state` as the stored document (its revision included), and lets
    // the blocking engine take its groups and session, as a program does when
    // it starts.
    void seed(const PersistedState& state);
    // The document as stored now.
    PersistedState stored() const;

    AgentResponseEnvelope execute(std::string_view envelopeJSON, Instant now = testNow);
    // The response as an agent reads it.
    std::string run(std::string_view envelopeJSON, Instant now = testNow);

    TemporaryDirectory dir;
    std::filesystem::path stateFile;
    std::shared_ptr<TaskStore> store;
    std::shared_ptr<TaskSessionEngine> sessions;
    RecommendationEngine recommendations;
    std::shared_ptr<FakeBlockingEngine> blocker = std::make_shared<FakeBlockingEngine>();
    std::shared_ptr<SessionEngine> blocking;
    std::shared_ptr<FocusCoordinator> focusCoordinator;
    std::shared_ptr<FakeReminderScheduler> scheduler = std::make_shared<FakeReminderScheduler>();
    std::optional<ReminderCoordinator> reminders;
    std::unique_ptr<AgentCommandService> service;
};

// A stored task with fixed times, for seeding.
FocusTask storedTask(std::string title, TaskStatus status = TaskStatus::pending);

// A state at `revision` holding `tasks`.
PersistedState stateWith(std::int64_t revision, std::vector<FocusTask> tasks = {});

} // namespace kestrelane::testing
