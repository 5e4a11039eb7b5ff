#pragma once

#include "agent/AgentCommandService.h"
#include "store/TaskStore.h"
#include "testing/TemporaryDirectory.h"

#include <string>
#include <string_view>

namespace kestrelane::testing {

// 2026-03-02T09:30:00Z, the time of every command unless a test says otherwise.
inline constexpr Instant testNow{794136600.0};
inline constexpr std::string_view testNowText = "2026-03-02T09:30:00Z";

// A service over a state file in its own temporary folder, with a fixed
// calendar and the time injected.
class AgentServiceFixture {
public:
    explicit AgentServiceFixture(ApprovalAuthority authority = ApprovalAuthority::untrustedAgent);

    // Saves `state` as the stored document (its revision included).
    void seed(const PersistedState& state);
    // The document as stored now.
    PersistedState stored() const;

    AgentResponseEnvelope execute(std::string_view envelopeJSON, Instant now = testNow);
    // The response as an agent reads it.
    std::string run(std::string_view envelopeJSON, Instant now = testNow);

    TemporaryDirectory dir;
    std::filesystem::path stateFile;
    TaskStore store;
    AgentCommandService service;
};

// A stored task with fixed times, for seeding.
FocusTask storedTask(std::string title, TaskStatus status = TaskStatus::pending);

// A state at `revision` holding `tasks`.
PersistedState stateWith(std::int64_t revision, std::vector<FocusTask> tasks = {});

} // namespace kestrelane::testing
