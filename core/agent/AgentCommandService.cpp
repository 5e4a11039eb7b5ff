#include "AgentCommandService.h"

#include "agent/AgentPayloadReaders.h"
#include "agent/AgentResponses.h"
#include "agent/AgentServiceError.h"
#include "planning/RecommendationEngine.h"
#include "planning/ReminderCoordinator.h"
#include "store/TaskStore.h"
#include "support/CheckedMath.h"
#include "support/Text.h"

#include <algorithm>
#include <stdexcept>

namespace kestrelane {

using agent::failure;
using agent::success;
namespace codes = agent::codes;
namespace messages = agent::messages;

namespace {

// The focus commands whose engines the service does not reach yet answer this
// once their own checks have passed, so that an agent never sees a half-run
// command.
AgentResponseEnvelope engineUnavailable() {
    return failure(codes::operationFailed, messages::operationFailed);
}

const FocusTask* findTask(const std::vector<FocusTask>& tasks, const Uuid& id) {
    const auto it = std::find_if(tasks.begin(), tasks.end(),
                                 [&](const FocusTask& task) { return task.id == id; });
    return it == tasks.end() ? nullptr : &*it;
}

const FocusTask* firstTaskWithStatus(const std::vector<FocusTask>& tasks, TaskStatus status) {
    const auto it = std::find_if(tasks.begin(), tasks.end(),
                                 [&](const FocusTask& task) { return task.status == status; });
    return it == tasks.end() ? nullptr : &*it;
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

// One more than the largest position among the open tasks of `day` (an absent
// day matching only unscheduled tasks), or 0 when there are none.
std::int64_t nextManualPosition(const std::vector<FocusTask>& tasks,
                                const std::optional<LocalDay>& day) {
    std::optional<std::int64_t> largest;
    for (const FocusTask& task : tasks) {
        if (task.plannedDay == day && task.status != TaskStatus::completed &&
            task.status != TaskStatus::archived) {
            largest = std::max(largest.value_or(task.manualPosition), task.manualPosition);
        }
    }
    if (!largest) {
        return 0;
    }
    const auto next = checkedAdd(*largest, 1);
    if (!next) {
        throw std::overflow_error("The day's queue has no position left after the last task.");
    }
    return *next;
}

} // namespace

const AgentCommandService::Command AgentCommandService::commandTable[] = {
    {"tasks.list", &AgentCommandService::tasksList},
    {"tasks.create", &AgentCommandService::tasksCreate},
    {"tasks.update", &AgentCommandService::tasksUpdate},
    {"tasks.start", &AgentCommandService::tasksStart},
    {"tasks.pause", &AgentCommandService::tasksPause},
    {"tasks.resume", &AgentCommandService::tasksResume},
    {"tasks.skip", &AgentCommandService::tasksSkip},
    {"tasks.complete", &AgentCommandService::tasksComplete},
    {"review.get", &AgentCommandService::reviewGet},
    {"proposals.generate", &AgentCommandService::proposalsGenerate},
    {"proposals.list", &AgentCommandService::proposalsList},
    {"proposals.approve", &AgentCommandService::proposalsApprove},
    {"proposals.dismiss", &AgentCommandService::proposalsDismiss},
};

AgentCommandService::AgentCommandService(TaskStore& store, RecommendationEngine& recommendations,
                                         Calendar calendar, ApprovalAuthority approvalAuthority,
                                         AgentServiceEngines engines)
    : store_(store), recommendations_(recommendations), calendar_(std::move(calendar)),
      approvalAuthority_(approvalAuthority), engines_(engines) {}

AgentResponseEnvelope AgentCommandService::execute(const AgentCommandEnvelope& envelope,
                                                   Instant now) {
    if (envelope.version != 1) {
        return failure(codes::unsupportedVersion, messages::unsupportedVersion);
    }
    for (const Command& command : commandTable) {
        if (command.name == envelope.command) {
            try {
                return (this->*command.run)(envelope, now);
            } catch (...) {
                return agent::failureFor(std::current_exception());
            }
        }
    }
    return failure(codes::unknownCommand,
                   std::string(messages::unknownCommandPrefix) + envelope.command);
}

bool AgentCommandService::approvalGranted(const AgentCommandEnvelope& envelope) const {
    return approvalAuthority_ == ApprovalAuthority::trustedUserInterface && envelope.userApproval;
}

// Task list, creation and update.

AgentResponseEnvelope AgentCommandService::tasksList(const AgentCommandEnvelope&, Instant) {
    const TaskStoreSnapshot snapshot = store_.snapshot();
    return success(snapshot.revision, agent::jsonValue(snapshot.state.tasks));
}

AgentResponseEnvelope AgentCommandService::tasksCreate(const AgentCommandEnvelope& envelope,
                                                       Instant now) {
    const JSONValue::Object& payload = envelope.payload;
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    std::string title = agent::requireString("title", payload);
    const auto estimatedMinutes = agent::optionalInt("estimated_minutes", payload);
    const TaskPriority priority = payloadPriority(payload).value_or(TaskPriority::normal);
    const auto dayText = payloadText(payload, "planned_day");
    const auto plannedDay = dayText ? agent::parseDay(*dayText) : std::nullopt;

    const TaskStoreSnapshot snapshot = store_.snapshot();
    const FocusTask task = FocusTask::create({
        .title = std::move(title),
        .plannedDay = plannedDay,
        .estimatedMinutes = estimatedMinutes,
        .priority = priority,
        .manualPosition = nextManualPosition(snapshot.state.tasks, plannedDay),
        .createdAt = now,
    });
    const TaskStoreSnapshot saved =
        store_.transact(expectedRevision, MutationSource::agent, "task.create", task.id, now,
                        [&](PersistedState& state) { state.tasks.push_back(task); });
    return success(saved.revision, agent::jsonValue(task));
}

AgentResponseEnvelope AgentCommandService::tasksUpdate(const AgentCommandEnvelope& envelope,
                                                       Instant now) {
    const JSONValue::Object& payload = envelope.payload;
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    const Uuid taskID = agent::requireUUID("task_id", payload);

    // Runs on the state the transaction loaded, after its revision check.
    const auto change = [&](PersistedState& state) {
        const auto it = std::find_if(state.tasks.begin(), state.tasks.end(),
                                     [&](const FocusTask& task) { return task.id == taskID; });
        if (it == state.tasks.end()) {
            throw AgentServiceError::invalidPayload(std::string(messages::taskNotFound));
        }
        FocusTask& task = *it;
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
        task.updatedAt = now;
    };
    const TaskStoreSnapshot saved = store_.transact(expectedRevision, MutationSource::agent,
                                                    "task.update", taskID, now, change);
    return success(saved.revision);
}

// Focus commands. Their own checks and refusals run here; the state change
// belongs to the focus engines.

AgentResponseEnvelope AgentCommandService::tasksStart(const AgentCommandEnvelope& envelope,
                                                      Instant) {
    const Uuid taskID = agent::requireUUID("task_id", envelope.payload);
    agent::requireRevision(envelope);
    const TaskStoreSnapshot snapshot = store_.snapshot();
    const FocusTask* task = findTask(snapshot.state.tasks, taskID);
    if (!task) {
        throw AgentServiceError::invalidPayload(std::string(messages::taskNotFound));
    }
    if (task->blockingGroupID && (!engines_.focusCoordinator || !engines_.blocking)) {
        return failure(codes::blockingRequiresApp, messages::startBlockedInApp, snapshot.revision);
    }
    return engineUnavailable();
}

AgentResponseEnvelope AgentCommandService::tasksPause(const AgentCommandEnvelope& envelope,
                                                      Instant) {
    agent::requireRevision(envelope);
    return engineUnavailable();
}

AgentResponseEnvelope AgentCommandService::tasksResume(const AgentCommandEnvelope& envelope,
                                                       Instant) {
    agent::requireRevision(envelope);
    const TaskStoreSnapshot snapshot = store_.snapshot();
    const FocusTask* task = firstTaskWithStatus(snapshot.state.tasks, TaskStatus::paused);
    if (!task) {
        // No paused task: the focus engine's "no active task", not a payload error.
        return failure(codes::operationFailed, messages::operationFailed);
    }
    if (task->blockingGroupID && (!engines_.focusCoordinator || !engines_.blocking)) {
        return failure(codes::blockingRequiresApp, messages::resumeBlockedInApp, snapshot.revision);
    }
    return engineUnavailable();
}

AgentResponseEnvelope AgentCommandService::tasksSkip(const AgentCommandEnvelope& envelope,
                                                     Instant) {
    agent::requireRevision(envelope);
    return engineUnavailable();
}

AgentResponseEnvelope AgentCommandService::tasksComplete(const AgentCommandEnvelope& envelope,
                                                         Instant) {
    agent::requireRevision(envelope);
    const TaskStoreSnapshot snapshot = store_.snapshot();
    const FocusTask* active = firstTaskWithStatus(snapshot.state.tasks, TaskStatus::active);
    // Without a reminder coordinator the task's notifications would outlive it.
    if (active && active->reminder && active->reminder->isEnabled && !engines_.reminders) {
        return failure(codes::reminderRequiresApp, messages::completeInApp, snapshot.revision);
    }
    return engineUnavailable();
}

// Review and proposals.

AgentResponseEnvelope AgentCommandService::reviewGet(const AgentCommandEnvelope&, Instant now) {
    const TaskStoreSnapshot snapshot = store_.snapshot();
    const WeeklyReview review = RecommendationEngine::review(now, snapshot.state.tasks, calendar_);
    return success(snapshot.revision, agent::jsonValue(review));
}

AgentResponseEnvelope AgentCommandService::proposalsGenerate(const AgentCommandEnvelope& envelope,
                                                             Instant now) {
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    const TaskStoreSnapshot snapshot = store_.snapshot();
    const WeeklyReview review = RecommendationEngine::review(now, snapshot.state.tasks, calendar_);
    const std::vector<PlanningProposal> generated = RecommendationEngine::proposals(
        review, snapshot.state.tasks, snapshot.state.preferences.dailyCapacityMinutes, now);
    // Saved against the revision they were computed from: a change saved by
    // another program since the snapshot makes this a revision conflict.
    const TaskStoreSnapshot saved = recommendations_.save(generated, expectedRevision, now);
    return success(saved.revision, agent::jsonValue(generated));
}

AgentResponseEnvelope AgentCommandService::proposalsList(const AgentCommandEnvelope&, Instant) {
    const TaskStoreSnapshot snapshot = store_.snapshot();
    return success(snapshot.revision, agent::jsonValue(snapshot.state.proposals));
}

AgentResponseEnvelope AgentCommandService::proposalsApprove(const AgentCommandEnvelope& envelope,
                                                            Instant now) {
    // Decided before anything else is read: an untrusted caller learns nothing more.
    if (!approvalGranted(envelope)) {
        return failure(codes::userApprovalRequired, messages::approveInApp);
    }
    const Uuid proposalID = agent::requireUUID("proposal_id", envelope.payload);
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    return success(recommendations_.approve(proposalID, expectedRevision, now).revision);
}

AgentResponseEnvelope AgentCommandService::proposalsDismiss(const AgentCommandEnvelope& envelope,
                                                            Instant now) {
    if (!approvalGranted(envelope)) {
        return failure(codes::userApprovalRequired, messages::dismissInApp);
    }
    const Uuid proposalID = agent::requireUUID("proposal_id", envelope.payload);
    const std::int64_t expectedRevision = agent::requireRevision(envelope);
    return success(recommendations_.dismiss(proposalID, expectedRevision, now).revision);
}

} // namespace kestrelane
