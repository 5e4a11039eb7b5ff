#include "core/agent/AgentCommandService.h"

#include "core/agent/AgentPayloadReaders.h"
#include "core/agent/AgentResponses.h"
#include "core/agent/AgentServiceError.h"
#include "core/blocking/SessionError.h"
#include "core/planning/FocusCoordinator.h"
#include "core/planning/RecommendationEngine.h"
#include "core/planning/ReminderCoordinator.h"
#include "core/planning/TaskEdits.h"
#include "core/planning/TaskSessionEngine.h"
#include "core/planning/TaskSessionError.h"
#include "core/store/TaskStore.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "core/support/Text.h"

#include <algorithm>
#include <iterator>

namespace kestrelane {

// What a focus command reads of the current snapshot: a copy of the first task
// that matches, the snapshot's revision and the stored blocking session.
struct agent::FoundTask {
    std::optional<FocusTask> task;
    std::int64_t revision = 0;
    std::optional<BlockSession> storedSession;
};

using agent::failure;
using agent::FoundTask;
using agent::success;
namespace codes = agent::codes;
namespace messages = agent::messages;

namespace {

// The FoundTask of the current snapshot. The snapshot is let go at once, so
// that the transaction that follows may change the stored document in place
// instead of copying it.
template <class Match>
FoundTask currentTask(TaskStore& store, Match matches) {
    const TaskStoreSnapshot snapshot = store.snapshot();
    const auto& tasks = snapshot.state->tasks;
    const auto it = std::find_if(tasks.begin(), tasks.end(), matches);
    return {it == tasks.end() ? std::nullopt : std::optional<FocusTask>(*it), snapshot.revision,
            snapshot.state->activeSession};
}

auto hasStatus(TaskStatus status) {
    return [status](const FocusTask& task) { return task.status == status; };
}

// The text under `key`, when there is one.
std::optional<std::string_view> payloadText(const JSONValue::Object& payload,
                                            std::string_view key) {
    const auto it = payload.find(key);
    return it == payload.end() ? std::nullopt : it->second.string();
}

// A priority given by its exact name; anything else is no priority at all.
std::optional<TaskPriority> payloadPriority(const JSONValue::Object& payload) {
    const auto text = payloadText(payload, "priority");
    return text ? fromRawValue<TaskPriority>(*text) : std::nullopt;
}

// Only the exact text "strict" makes a strict session; anything else, or
// nothing, a flexible one.
SessionMode payloadMode(const JSONValue::Object& payload) {
    const auto text = payloadText(payload, "mode");
    return text ? fromRawValue<SessionMode>(*text).value_or(SessionMode::flexible)
                : SessionMode::flexible;
}

// The arguments of the commands, read from the envelope alone, in the order
// each command checks them: the first that cannot be used answers.

struct CreateArguments {
    std::int64_t expectedRevision = 0;
    TaskEdits::NewTask fields;
};

CreateArguments createArguments(const AgentCommandEnvelope& envelope) {
    const JSONValue::Object& payload = envelope.payload;
    CreateArguments arguments{.expectedRevision = agent::requireRevision(envelope),
                              .fields = {.title = agent::requireString("title", payload)}};
    TaskEdits::NewTask& fields = arguments.fields;
    fields.estimatedMinutes = agent::optionalInt("estimated_minutes", payload);
    fields.priority = payloadPriority(payload).value_or(TaskPriority::normal);
    const auto dayText = payloadText(payload, "planned_day");
    fields.plannedDay = dayText ? agent::parseDay(*dayText) : std::nullopt;
    return arguments;
}

struct TaskArguments {
    std::int64_t expectedRevision = 0;
    Uuid taskID;
};

TaskArguments updateArguments(const AgentCommandEnvelope& envelope) {
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    return {expectedRevision, agent::requireUUID("task_id", envelope.payload)};
}

// The task first: an agent with a stale or missing revision still learns that
// its task id cannot be one.
TaskArguments startArguments(const AgentCommandEnvelope& envelope) {
    const Uuid taskID = agent::requireUUID("task_id", envelope.payload);
    return {agent::requireRevision(envelope), taskID};
}

struct ProposalArguments {
    Uuid proposalID;
    std::int64_t expectedRevision = 0;
};

ProposalArguments proposalArguments(const AgentCommandEnvelope& envelope) {
    const Uuid proposalID = agent::requireUUID("proposal_id", envelope.payload);
    return {proposalID, agent::requireRevision(envelope)};
}

// The checks of the command table (see refusalBeforeReading).

std::optional<AgentResponseEnvelope> readsOnly(const AgentCommandEnvelope&, ApprovalAuthority,
                                               Instant) {
    return std::nullopt;
}

std::optional<AgentResponseEnvelope> needsRevision(const AgentCommandEnvelope& envelope,
                                                   ApprovalAuthority, Instant) {
    (void)agent::requireRevision(envelope);
    return std::nullopt;
}

// A new task that could not be valid wherever it went: its place in its day
// is all it takes from the data.
std::optional<AgentResponseEnvelope> checkCreate(const AgentCommandEnvelope& envelope,
                                                 ApprovalAuthority, Instant now) {
    (void)TaskEdits::newTask(createArguments(envelope).fields, {}, now);
    return std::nullopt;
}

std::optional<AgentResponseEnvelope> checkUpdate(const AgentCommandEnvelope& envelope,
                                                 ApprovalAuthority, Instant) {
    (void)updateArguments(envelope);
    return std::nullopt;
}

std::optional<AgentResponseEnvelope> checkStart(const AgentCommandEnvelope& envelope,
                                                ApprovalAuthority, Instant) {
    (void)startArguments(envelope);
    return std::nullopt;
}

// Approving and dismissing belong to the user: unless the service is trusted
// and the envelope carries the user's approval, the refusal comes before
// anything else is looked at, so an untrusted caller learns nothing more.
template <const std::string_view& refusal>
std::optional<AgentResponseEnvelope> checkApproval(const AgentCommandEnvelope& envelope,
                                                   ApprovalAuthority authority, Instant) {
    if (authority != ApprovalAuthority::trustedUserInterface || !envelope.userApproval) {
        return failure(codes::userApprovalRequired, refusal);
    }
    (void)proposalArguments(envelope);
    return std::nullopt;
}

} // namespace

const AgentCommandService::Command AgentCommandService::commandTable[] = {
    {"tasks.list", &AgentCommandService::tasksList, Access::onlyReads, readsOnly},
    {"tasks.create", &AgentCommandService::tasksCreate, Access::writes, checkCreate},
    {"tasks.update", &AgentCommandService::tasksUpdate, Access::writes, checkUpdate},
    {"tasks.start", &AgentCommandService::tasksStart, Access::writes, checkStart},
    {"tasks.pause", &AgentCommandService::tasksPause, Access::writes, needsRevision},
    {"tasks.resume", &AgentCommandService::tasksResume, Access::writes, needsRevision},
    {"tasks.skip", &AgentCommandService::tasksSkip, Access::writes, needsRevision},
    {"tasks.complete", &AgentCommandService::tasksComplete, Access::writes, needsRevision},
    {"review.get", &AgentCommandService::reviewGet, Access::onlyReads, readsOnly},
    {"proposals.generate", &AgentCommandService::proposalsGenerate, Access::writes, needsRevision},
    {"proposals.list", &AgentCommandService::proposalsList, Access::onlyReads, readsOnly},
    {"proposals.approve", &AgentCommandService::proposalsApprove, Access::writes,
     checkApproval<messages::approveInApp>},
    {"proposals.dismiss", &AgentCommandService::proposalsDismiss, Access::writes,
     checkApproval<messages::dismissInApp>},
};

const AgentCommandService::Command* AgentCommandService::commandNamed(std::string_view name) {
    const auto it = std::find_if(std::begin(commandTable), std::end(commandTable),
                                 [&](const Command& c) { return c.name == name; });
    return it == std::end(commandTable) ? nullptr : it;
}

bool AgentCommandService::onlyReads(std::string_view commandName) {
    const Command* command = commandNamed(commandName);
    return command && command->access == Access::onlyReads;
}

std::optional<AgentResponseEnvelope>
AgentCommandService::refusalBeforeReading(const AgentCommandEnvelope& envelope,
                                          ApprovalAuthority authority, Instant now) {
    if (envelope.version != 1) {
        return failure(codes::unsupportedVersion, messages::unsupportedVersion);
    }
    const Command* command = commandNamed(envelope.command);
    if (!command) {
        return failure(codes::unknownCommand,
                       std::string(messages::unknownCommandPrefix) + envelope.command);
    }
    try {
        return command->check(envelope, authority, now);
    } catch (...) {
        return agent::failureFor(std::current_exception(), now);
    }
}

AgentCommandService::AgentCommandService(TaskStore& store, TaskSessionEngine& taskFocus,
                                         RecommendationEngine& recommendations, Calendar calendar,
                                         ApprovalAuthority approvalAuthority,
                                         AgentServiceEngines engines)
    : store_(store), taskFocus_(taskFocus), recommendations_(recommendations),
      calendar_(std::move(calendar)), approvalAuthority_(approvalAuthority), engines_(engines) {}

AgentResponseEnvelope AgentCommandService::execute(const AgentCommandEnvelope& envelope,
                                                   Instant now) {
    agent::AgentAnswer answered = answer(envelope, now);
    if (answered.result) {
        try {
            answered.envelope.result = resultValue(answered.result);
        } catch (...) {
            return agent::failureFor(std::current_exception(), now);
        }
    }
    return std::move(answered.envelope);
}

std::string AgentCommandService::respond(const AgentCommandEnvelope& envelope, Instant now) {
    const agent::AgentAnswer answered = answer(envelope, now);
    if (!answered.result) {
        return encodeResponse(answered.envelope);
    }
    try {
        return encodeResponse(answered.envelope, answered.result);
    } catch (...) {
        // As when the result fails to become a value inside the command.
        return encodeResponse(agent::failureFor(std::current_exception(), now));
    }
}

agent::AgentAnswer AgentCommandService::answer(const AgentCommandEnvelope& envelope, Instant now) {
    // Each command runs only once its own checks have passed: it reads its
    // arguments again, knowing they can be used.
    if (auto refused = refusalBeforeReading(envelope, approvalAuthority_, now)) {
        return std::move(*refused);
    }
    try {
        return (this->*commandNamed(envelope.command)->run)(envelope, now);
    } catch (...) {
        return agent::failureFor(std::current_exception(), now);
    }
}

// Task list, creation and update.

agent::AgentAnswer AgentCommandService::tasksList(const AgentCommandEnvelope&, Instant) {
    const TaskStoreSnapshot snapshot = store_.snapshot();
    return {success(snapshot.revision),
            [state = snapshot.state](json::Writer& w) { write(w, state->tasks); }};
}

agent::AgentAnswer AgentCommandService::tasksCreate(const AgentCommandEnvelope& envelope,
                                                    Instant now) {
    CreateArguments arguments = createArguments(envelope);
    const FocusTask task = [&] {
        // Let go before the transaction, like currentTask's snapshot.
        const TaskStoreSnapshot snapshot = store_.snapshot();
        return TaskEdits::newTask(std::move(arguments.fields), snapshot.state->tasks, now);
    }();
    const TaskStoreSnapshot saved =
        store_.transact(arguments.expectedRevision, MutationSource::agent, "task.create", task.id,
                        now, [&](PersistedState& state) { TaskEdits::add(state, task); });
    return agent::successWithRecords(saved.revision, task);
}

agent::AgentAnswer AgentCommandService::tasksUpdate(const AgentCommandEnvelope& envelope,
                                                    Instant now) {
    const JSONValue::Object& payload = envelope.payload;
    const TaskArguments arguments = updateArguments(envelope);
    const std::int64_t expectedRevision = arguments.expectedRevision;
    const Uuid taskID = arguments.taskID;

    // Runs on the state the transaction loaded, after its revision check.
    const auto change = [&](PersistedState& state) {
        FocusTask* stored = TaskEdits::find(state, taskID);
        if (!stored) {
            throw AgentServiceError::invalidPayload(std::string(messages::taskNotFound));
        }
        // The payload changes a copy; the editor's own edit takes it over, so
        // the agent reaches no field the editor does not own.
        FocusTask task = *stored;
        if (const auto title = payloadText(payload, "title")) {
            task.title = std::string(trimmedWhitespace(*title));
        }
        // An estimate can be changed here but not removed: null is refused.
        if (payload.contains("estimated_minutes")) {
            task.estimatedMinutes = agent::optionalInt("estimated_minutes", payload);
        }
        if (const auto priority = payloadPriority(payload)) {
            task.priority = *priority;
        }
        // A text that names no day unschedules the task.
        if (const auto dayText = payloadText(payload, "planned_day")) {
            task.plannedDay = agent::parseDay(*dayText);
        }
        TaskEdits::update(*stored, task, TimeSpent::keepStored, now);
    };
    const TaskStoreSnapshot saved = store_.transact(expectedRevision, MutationSource::agent,
                                                    "task.update", taskID, now, change);
    return success(saved.revision);
}

// Focus commands. Refusals decided on the command's own snapshot carry its
// revision and come before the engines compare the expected one, so an agent
// with a stale revision still learns why and what the current revision is.

agent::AgentAnswer AgentCommandService::tasksStart(const AgentCommandEnvelope& envelope,
                                                   Instant now) {
    const TaskArguments arguments = startArguments(envelope);
    const std::int64_t expectedRevision = arguments.expectedRevision;
    const Uuid taskID = arguments.taskID;
    const FoundTask found =
        currentTask(store_, [&](const FocusTask& candidate) { return candidate.id == taskID; });
    if (!found.task) {
        throw AgentServiceError::invalidPayload(std::string(messages::taskNotFound));
    }
    if (!found.task->blockingGroupID) {
        return success(taskFocus_.start(taskID, now, expectedRevision).revision);
    }
    return startBlockedTask(found, envelope, messages::startBlockedInApp, expectedRevision, now);
}

agent::AgentAnswer AgentCommandService::tasksPause(const AgentCommandEnvelope& envelope,
                                                   Instant now) {
    return changeRunningTask(envelope, now, &FocusCoordinator::pause, &TaskSessionEngine::pause);
}

agent::AgentAnswer AgentCommandService::tasksResume(const AgentCommandEnvelope& envelope,
                                                    Instant now) {
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    const FoundTask found = currentTask(store_, hasStatus(TaskStatus::paused));
    if (!found.task) {
        throw TaskSessionError::noActiveTask();
    }
    if (!found.task->blockingGroupID) {
        return success(taskFocus_.resume(now, expectedRevision).revision);
    }
    return startBlockedTask(found, envelope, messages::resumeBlockedInApp, expectedRevision, now);
}

agent::AgentAnswer AgentCommandService::tasksSkip(const AgentCommandEnvelope& envelope,
                                                  Instant now) {
    return changeRunningTask(envelope, now, &FocusCoordinator::skip, &TaskSessionEngine::skip);
}

agent::AgentAnswer AgentCommandService::changeRunningTask(const AgentCommandEnvelope& envelope,
                                                          Instant now,
                                                          CoordinatorChange viaCoordinator,
                                                          EngineChange direct) {
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    // The revision of this command's own change, whatever another writer
    // saved while the session was being ended.
    const std::int64_t revision =
        engines_.focusCoordinator
            ? (engines_.focusCoordinator->*viaCoordinator)(now, expectedRevision).own.revision
            : (taskFocus_.*direct)(now, expectedRevision).revision;
    return success(revision);
}

agent::AgentAnswer AgentCommandService::tasksComplete(const AgentCommandEnvelope& envelope,
                                                      Instant now) {
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    const FoundTask found = currentTask(store_, hasStatus(TaskStatus::active));
    const std::optional<FocusTask>& running = found.task;
    // Without a reminder coordinator the task's notifications would outlive it.
    if (running && running->reminder && running->reminder->isEnabled && !engines_.reminders) {
        return failure(codes::reminderRequiresApp, messages::completeInApp, found.revision);
    }
    const std::optional<Uuid> runningID = running ? std::optional<Uuid>(running->id) : std::nullopt;
    const std::int64_t revision =
        engines_.focusCoordinator
            ? engines_.focusCoordinator->complete(now, expectedRevision).own.revision
            : taskFocus_.complete(now, expectedRevision).revision;
    if (runningID && engines_.reminders) {
        // The completion is saved whatever the notification backend does; a
        // backend that breaks its promise not to throw must not turn that into
        // a reported failure.
        try {
            engines_.reminders->cancel(*runningID);
        } catch (...) {
        }
    }
    return success(revision);
}

agent::AgentAnswer AgentCommandService::startBlockedTask(const FoundTask& found,
                                                         const AgentCommandEnvelope& envelope,
                                                         std::string_view refusalMessage,
                                                         std::int64_t expectedRevision,
                                                         Instant now) {
    const FocusTask& task = *found.task;
    // The coordinator blocks the group it finds; a task whose group it cannot
    // find is refused here rather than started without blocking.
    if (!engines_.focusCoordinator || !engines_.blocking ||
        !engines_.focusCoordinator->blockingGroupOf(task)) {
        return failure(codes::blockingRequiresApp, refusalMessage, found.revision);
    }
    // A stored session refuses a second one. Said before the task is touched,
    // rather than after a start that would then be undone: the agent learns
    // which session runs and until when, and the task and revision stay.
    if (found.storedSession) {
        throw SessionError::alreadyActive(found.storedSession);
    }
    // The start's own revision: what another writer saved while the block was
    // being written (the prompt open) is not this command's to vouch for.
    const FocusChange started = engines_.focusCoordinator->startTask(
        task, payloadMode(envelope.payload), now, expectedRevision);
    return success(started.own.revision);
}

// Review and proposals.

agent::AgentAnswer AgentCommandService::reviewGet(const AgentCommandEnvelope&, Instant now) {
    const TaskStoreSnapshot snapshot = store_.snapshot();
    const WeeklyReview review = RecommendationEngine::review(now, snapshot.state->tasks, calendar_);
    return agent::successWithRecords(snapshot.revision, review);
}

agent::AgentAnswer AgentCommandService::proposalsGenerate(const AgentCommandEnvelope& envelope,
                                                          Instant now) {
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    const std::vector<PlanningProposal> generated = [&] {
        // Let go before the transaction, like currentTask's snapshot.
        const TaskStoreSnapshot snapshot = store_.snapshot();
        const WeeklyReview review =
            RecommendationEngine::review(now, snapshot.state->tasks, calendar_);
        return RecommendationEngine::proposals(
            review, snapshot.state->tasks, snapshot.state->preferences.dailyCapacityMinutes, now);
    }();
    // Saved against the revision they were computed from: a change saved by
    // another program since the snapshot makes this a revision conflict.
    const TaskStoreSnapshot saved = recommendations_.save(generated, expectedRevision, now);
    return agent::successWithRecords(saved.revision, generated);
}

agent::AgentAnswer AgentCommandService::proposalsList(const AgentCommandEnvelope&, Instant) {
    const TaskStoreSnapshot snapshot = store_.snapshot();
    return {success(snapshot.revision),
            [state = snapshot.state](json::Writer& w) { write(w, state->proposals); }};
}

// Approved by the user: checkApproval came first.
agent::AgentAnswer AgentCommandService::proposalsApprove(const AgentCommandEnvelope& envelope,
                                                         Instant now) {
    const auto [proposalID, expectedRevision] = proposalArguments(envelope);
    return success(recommendations_.approve(proposalID, expectedRevision, now).revision);
}

agent::AgentAnswer AgentCommandService::proposalsDismiss(const AgentCommandEnvelope& envelope,
                                                         Instant now) {
    const auto [proposalID, expectedRevision] = proposalArguments(envelope);
    return success(recommendations_.dismiss(proposalID, expectedRevision, now).revision);
}

} // namespace kestrelane
