#include "cli/AgentTool.h"

#include "core/agent/AgentCommandService.h"
#include "core/agent/AgentResponses.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/SessionEngine.h"
#include "core/planning/FocusCoordinator.h"
#include "core/planning/RecommendationEngine.h"
#include "core/planning/TaskSessionEngine.h"
#include "core/store/DataLocations.h"
#include "core/store/LocalStoreError.h"
#include "core/store/TaskStore.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace kestrelane {

std::string invalidEnvelopeLine() {
    // Written by hand rather than by the response writer, which could itself be
    // what failed.
    return std::string(R"({"version":1,"ok":false,"error":{"code":")") +
           std::string(agent::codes::invalidEnvelope) + R"(","message":")" +
           std::string(agent::messages::invalidEnvelope) + "\"}}\n";
}

namespace {

AgentToolRun refused() {
    return {invalidEnvelopeLine(), invalidEnvelopeExitStatus, {}};
}

// The refusal of a run whose state file cannot be used. A state file gone
// beside its backups, or a data folder not the user's alone, is the user's to
// settle in the app: the agent is told so, and nothing is written (no fresh
// start). Otherwise the line is the same as for input the tool cannot read, so
// standard error says which it was: an agent must not take the fault for its
// own.
AgentToolRun refusedForStateFile(const std::filesystem::path& stateFile,
                                 const std::exception& error, Instant now) {
    if (const auto* storeError = dynamic_cast<const LocalStoreError*>(&error);
        storeError && (storeError->kind() == LocalStoreError::Kind::missing ||
                       storeError->kind() == LocalStoreError::Kind::unprotected)) {
        return {encodeResponse(agent::failureFor(std::make_exception_ptr(*storeError), now)) + '\n',
                0,
                {}};
    }
    std::string reason = "kestrelanectl: the command was not run because the state file \"" +
                         stateFile.string() + "\" cannot be used: " + error.what();
    // One line, whatever the path or the reason holds.
    std::replace_if(
        reason.begin(), reason.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    reason += '\n';
    return {invalidEnvelopeLine(), invalidEnvelopeExitStatus, std::move(reason)};
}

} // namespace

AgentToolRun runAgentTool(std::string_view input, const AgentToolSetup& setup) {
    if (input.size() > maximumAgentInputBytes) {
        return refused();
    }
    std::optional<AgentCommandEnvelope> envelope;
    try {
        envelope = AgentCommandEnvelope::parse(input);
    } catch (const std::exception&) {
        return refused();
    }
    // What is refused whatever the data holds is answered before the state
    // file is opened.
    if (const auto refusal = AgentCommandService::refusalBeforeReading(
            *envelope, ApprovalAuthority::untrustedAgent, setup.now)) {
        return {encodeResponse(*refusal) + '\n', 0, {}};
    }

    // The user's calendar, made once and only when first needed: by the
    // command, or by a save that keeps "State Backups" bounded by calendar day.
    auto calendarMade = std::make_shared<std::optional<Calendar>>();
    const auto calendarOnce = [calendarMade, make = setup.calendar] {
        if (!*calendarMade) {
            calendarMade->emplace(make());
        }
        return **calendarMade;
    };

    // One store on the state file, copied into the task store and the blocking
    // engine: copies share what was last read, so the file is parsed once.
    const LocalStore localStore =
        LocalStore(setup.dataFolder / stateFileName,
                   StateBackupRetention{.now = [now = setup.now] { return now; },
                                        .calendar = calendarOnce},
                   // A command that only reads never looks at the audit log: its store
                   // passes it over unread (and could not save a document). One that
                   // changes the data writes the log back as it read it.
                   AgentCommandService::onlyReads(envelope->command)
                       ? LocalStore::Reading::withoutAuditLog
                       : LocalStore::Reading::auditLogAsStored)
            .withReadWatch(setup.stateReadWatch);
    std::shared_ptr<TaskStore> store;
    try {
        store = std::make_shared<TaskStore>(localStore);
    } catch (const std::exception& error) {
        return refusedForStateFile(localStore.url(), error, setup.now);
    }
    std::optional<Calendar> calendar;
    try {
        calendar = calendarOnce();
    } catch (const std::exception&) {
        return refused();
    }
    auto sessions = std::make_shared<TaskSessionEngine>(store, *calendar);

    // The blocking engine keeps its own store on the same file: its updates
    // take the same lock and leave the task revision alone.
    auto blocking = std::make_shared<SessionEngine>(
        localStore, std::make_shared<HostsBlockingEngine>(
                        setup.hostsFile, setup.dataFolder / hostsWorkFolderName, setup.runner));
    try {
        // The stored groups and session, without reading or changing the hosts file.
        blocking->loadPersistedState();
    } catch (const std::exception& error) {
        return refusedForStateFile(localStore.url(), error, setup.now);
    }

    RecommendationEngine recommendations(store);
    FocusCoordinator focusCoordinator(sessions, blocking);

    // No reminder coordinator: this program cannot cancel notifications, so
    // tasks with a live reminder are completed in the app.
    AgentCommandService service(
        *store, *sessions, recommendations, *calendar, ApprovalAuthority::untrustedAgent,
        {.focusCoordinator = &focusCoordinator, .blocking = blocking.get()});
    try {
        std::string output = service.respond(*envelope, setup.now);
        output += '\n';
        return {std::move(output), 0};
    } catch (const std::exception&) {
        return refused();
    }
}

} // namespace kestrelane
