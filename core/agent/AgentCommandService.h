#pragma once

#include "core/agent/AgentCommandEnvelope.h"
#include "core/agent/AgentResponseEnvelope.h"
#include "core/agent/AgentResponses.h"
#include "core/agent/ApprovalAuthority.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <optional>
#include <string_view>

namespace kestrelane {

struct FocusTask;
class TaskStore;
class TaskSessionEngine;
class RecommendationEngine;
class FocusCoordinator;
struct FocusChange;
class SessionEngine;
class ReminderCoordinator;
struct TaskStoreSnapshot;
namespace agent {
struct FoundTask;
}

// The collaborators a program may go without. Each absence has its own answer,
// so an agent never sees a half-done change. Owned by the caller and outliving
// the service.
struct AgentServiceEngines {
    // None: focus changes go straight to the task focus engine, and tasks that
    // block websites cannot be started.
    FocusCoordinator* focusCoordinator = nullptr;
    // None: tasks that block websites cannot be started.
    SessionEngine* blocking = nullptr;
    // None: a task whose reminder is enabled cannot be completed, since its
    // notifications could not be cancelled.
    ReminderCoordinator* reminders = nullptr;
};

// Runs one agent command against the task store and the engines and always
// answers with exactly one response: no error leaves execute(). A change is
// answered with the revision that the change itself produced, never with a
// later one that another writer saved meanwhile: the agent's next expected
// revision then fails as a conflict instead of vouching for what it never
// saw. Holds only references to what its builder owns; keeps no state between
// commands.
class AgentCommandService {
public:
    // `sessions`, `recommendations` and the optional engines work on `store`;
    // the coordinator and the service share one blocking engine. `calendar`
    // delimits the weeks of the review. `approvalAuthority` is the builder's
    // choice alone; only the app's own interface is trusted.
    AgentCommandService(TaskStore& store, TaskSessionEngine& taskFocus,
                        RecommendationEngine& recommendations, Calendar calendar,
                        ApprovalAuthority approvalAuthority = ApprovalAuthority::untrustedAgent,
                        AgentServiceEngines engines = {});

    AgentCommandService(const AgentCommandService&) = delete;
    AgentCommandService& operator=(const AgentCommandService&) = delete;

    // Checks the version, finds the command by its exact name and runs it.
    // `now` is the one time of the whole command: creation and update times,
    // every transaction and the week of the review.
    AgentResponseEnvelope execute(const AgentCommandEnvelope& envelope, Instant now);
    // The same command, answered as agents receive it: encodeResponse() of
    // what execute() answers, with results written straight from the records
    // (a list of thousands of tasks never becomes a tree of values). Throws
    // only what encodeResponse() throws for an answer without records.
    std::string respond(const AgentCommandEnvelope& envelope, Instant now);

    // Whether the command of this exact name only reads the documents (and
    // never looks at the audit log); false for a name that is no command.
    static bool onlyReads(std::string_view commandName);

    // The refusal of `envelope` that depends on no data, decided before any
    // is read: a version other than 1, a command of no known name, and the
    // refusals of the command's own arguments that come before it reads
    // anything (a missing expected revision, a payload value of the wrong
    // form, a new task that cannot be valid, an approval that only the user's
    // interface may give), in the order the command checks them. None when
    // the command has to read the data to answer. execute() answers these
    // first as well; a program may answer them without opening the data at
    // all. `authority` and `now` as for the service.
    static std::optional<AgentResponseEnvelope>
    refusalBeforeReading(const AgentCommandEnvelope& envelope, ApprovalAuthority authority,
                         Instant now);

private:
    using Branch = agent::AgentAnswer (AgentCommandService::*)(const AgentCommandEnvelope&,
                                                               Instant);
    // Throws the command's refusals that need no data (see
    // refusalBeforeReading), or answers with one.
    using Check = std::optional<AgentResponseEnvelope> (*)(const AgentCommandEnvelope&,
                                                           ApprovalAuthority, Instant);
    enum class Access { onlyReads, writes };
    struct Command {
        std::string_view name;
        Branch run;
        Access access;
        Check check;
    };
    static const Command commandTable[];
    static const Command* commandNamed(std::string_view name);

    // The answer of execute() and respond(), its records not yet encoded.
    agent::AgentAnswer answer(const AgentCommandEnvelope& envelope, Instant now);

    agent::AgentAnswer tasksList(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer tasksCreate(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer tasksUpdate(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer tasksStart(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer tasksPause(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer tasksResume(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer tasksSkip(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer tasksComplete(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer reviewGet(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer proposalsGenerate(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer proposalsList(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer proposalsApprove(const AgentCommandEnvelope& envelope, Instant now);
    agent::AgentAnswer proposalsDismiss(const AgentCommandEnvelope& envelope, Instant now);

    // Pausing and skipping change the running task: through the coordinator
    // when there is one (a flexible session ends with it), else straight
    // through the task focus engine.
    using CoordinatorChange = FocusChange (FocusCoordinator::*)(Instant, std::int64_t);
    using EngineChange = TaskStoreSnapshot (TaskSessionEngine::*)(Instant, std::int64_t);
    agent::AgentAnswer changeRunningTask(const AgentCommandEnvelope& envelope, Instant now,
                                         CoordinatorChange viaCoordinator, EngineChange direct);

    // Starts the task found, which names a blocking group, through the
    // coordinator with a blocking session over that group; refused with
    // `refusalMessage` and the snapshot's revision when the service cannot
    // start that session, and with SessionError::alreadyActive while the
    // snapshot holds a stored session.
    agent::AgentAnswer startBlockedTask(const agent::FoundTask& found,
                                        const AgentCommandEnvelope& envelope,
                                        std::string_view refusalMessage,
                                        std::int64_t expectedRevision, Instant now);

    TaskStore& store_;
    TaskSessionEngine& taskFocus_;
    RecommendationEngine& recommendations_;
    Calendar calendar_;
    ApprovalAuthority approvalAuthority_;
    AgentServiceEngines engines_;
};

} // namespace kestrelane
