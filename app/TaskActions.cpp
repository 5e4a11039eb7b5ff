// The user's actions on tasks: edits, focus and proposals.

#include "app/TaskActions.h"

#include "app/AppServices.h"
#include "app/DataFileProblem.h"
#include "app/DerivedValues.h"
#include "app/ModelRuntime.h"
#include "app/Outcome.h"
#include "app/TaskStoreOpening.h"
#include "core/blocking/SessionEngine.h"
#include "core/planning/FocusCoordinator.h"
#include "core/planning/PlannerEngine.h"
#include "core/planning/RecommendationEngine.h"
#include "core/planning/TaskEdits.h"
#include "core/store/TaskStore.h"
#include "core/support/CheckedMath.h"

namespace kestrelane {

TaskActions::TaskActions(ModelRuntime& runtime, const DerivedValues& derived)
    : runtime_(runtime), state_(runtime.state()), derived_(derived) {}

QFuture<void> TaskActions::refreshTasks() {
    if (!runtime_.hasStorage()) {
        return finishedFuture();
    }
    return runtime_.onCore([](AppServices& s) { return readTasks(s); },
                           [this](TasksRead tasks) { publishTasksRead(state_, std::move(tasks)); });
}

std::string TaskActions::reminderMessage(const ReminderWarning& warning) {
    switch (warning.kind()) {
    case ReminderWarning::Kind::permissionDenied:
        // Said as what a user here can do: nothing was scheduled, so the
        // reminders come only with a save once a notification service runs.
        return "No notification service answered, so reminders cannot show. Start your "
               "desktop's notification service, then save the task again.";
    case ReminderWarning::Kind::schedulingFailed:
        break;
    }
    return "The task was saved, but its reminder could not be scheduled.";
}

std::optional<std::string> TaskActions::scheduleStoredReminders(AppServices& services,
                                                                const TaskStoreSnapshot& tasks,
                                                                bool readFailed, Instant now) {
    if (readFailed) {
        return std::nullopt;
    }
    const std::optional<ReminderWarning> warning =
        services.reminders.reconcile(tasks.state->tasks, now);
    if (!warning) {
        return std::nullopt;
    }
    switch (warning->kind()) {
    case ReminderWarning::Kind::permissionDenied:
        return "No notification service answered, so the reminders of your tasks cannot show. "
               "Start your desktop's notification service, then open Kestrelane again.";
    case ReminderWarning::Kind::schedulingFailed:
        break;
    }
    return "The reminders of your tasks could not be scheduled: " + asSentence(warning->message());
}

// ---- Task edits -------------------------------------------------------------

QFuture<void> TaskActions::runTaskChange(const char* action, std::optional<Uuid> taskID,
                                         std::function<void(PersistedState&)> change,
                                         std::function<void()> afterSuccess) {
    const std::int64_t revision = state_.taskSnapshot().revision;
    const Instant now = state_.now();
    const std::string actionName = action;
    return runtime_.onCore(
        [=](AppServices& s) {
            return capture([&] {
                return s.taskStore->transact(revision, MutationSource::user, actionName, taskID,
                                             now, change);
            });
        },
        [this, afterSuccess](Outcome<TaskStoreSnapshot> result) {
            const bool changed = result.succeeded();
            publishTaskChange(std::move(result));
            if (changed && afterSuccess) {
                afterSuccess();
            }
        });
}

void TaskActions::publishTaskChange(Outcome<TaskStoreSnapshot> result) {
    if (result.succeeded()) {
        state_.setTaskSnapshot(std::move(result.value()));
    } else {
        state_.setEditorError(std::move(result.error()));
    }
}

QFuture<void> TaskActions::publishTaskChangeOrRefresh(Outcome<TaskStoreSnapshot> result) {
    if (result.succeeded()) {
        state_.setTaskSnapshot(std::move(result.value()));
        return finishedFuture();
    }
    return andThen(refreshTasks(), &runtime_.context(), [this, error = std::move(result.error())] {
        state_.setEditorError(error);
        return finishedFuture();
    });
}

QFuture<void> TaskActions::addTask() {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    std::optional<FocusTask> task;
    try {
        task =
            TaskEdits::newTask({.title = state_.quickTitle(), .plannedDay = state_.selectedDay()},
                               derived_.tasks(), now);
    } catch (const std::exception& error) {
        state_.setEditorError(std::string(error.what()));
        return finishedFuture();
    }
    return runTaskChange(
        "task.create", task->id,
        [task = *task](PersistedState& state) { TaskEdits::add(state, task); },
        [this] {
            state_.setQuickTitle({});
            state_.setEditorError(std::nullopt);
        });
}

QFuture<void> TaskActions::saveTask(const FocusTask& edited, TimeSpent timeSpent) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    auto saved = std::make_shared<bool>(false);
    // The save closes the editor it came from, never one the user opened
    // while it was being stored (the same task's included).
    const std::uint64_t selection = state_.selectionCount();
    auto changed = runTaskChange(
        "task.update", edited.id,
        [edited, timeSpent, now](PersistedState& state) {
            TaskEdits::save(state, edited, timeSpent, now);
        },
        [this, saved, selection] {
            if (state_.selectionCount() == selection) {
                state_.setSelectedTask(std::nullopt);
            }
            *saved = true;
        });
    return andThen(changed, &runtime_.context(), [this, saved, edited] {
        if (!*saved) {
            return finishedFuture();
        }
        return runtime_.onCore([edited](AppServices& s) { return s.reminders.sync(edited); },
                               [this](std::optional<ReminderWarning> warning) {
                                   if (warning) {
                                       state_.setReminderWarning(reminderMessage(*warning));
                                   }
                               });
    });
}

QFuture<void> TaskActions::moveTask(const FocusTask& task, const LocalDay& day,
                                    std::optional<std::int64_t> position) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    return runTaskChange(
        "task.move", task.id,
        [id = task.id, priority = task.priority, day, position, now](PersistedState& state) {
            TaskEdits::move(state, id, priority, day, position, now);
        },
        nullptr);
}

QFuture<void> TaskActions::unscheduleTask(const FocusTask& task) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    auto saved = std::make_shared<bool>(false);
    auto changed = runTaskChange(
        "task.unschedule", task.id,
        [id = task.id, now](PersistedState& state) { TaskEdits::unschedule(state, id, now); },
        [saved] { *saved = true; });
    return andThen(changed, &runtime_.context(), [this, saved, id = task.id] {
        if (!*saved) {
            return finishedFuture();
        }
        return runtime_.onCore([id](AppServices& s) { s.reminders.cancel(id); }, [] {});
    });
}

QFuture<void> TaskActions::reorderTask(const Uuid& taskID, const Uuid& targetID) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    const LocalDay day = state_.selectedDay();
    const TaskEdits::Positions positions =
        TaskEdits::positionsOf(PlannerEngine::reorder(derived_.tasks(), taskID, targetID, day));
    const std::int64_t revision = state_.taskSnapshot().revision;
    return runtime_.onCore(
        [=](AppServices& s) {
            return capture([&] {
                return s.taskStore->transact(
                    revision, MutationSource::user, "task.reorder", taskID, now,
                    [&](PersistedState& state) { TaskEdits::reorder(state, day, positions, now); });
            });
        },
        [this](Outcome<TaskStoreSnapshot> result) {
            return publishTaskChangeOrRefresh(std::move(result));
        });
}

QFuture<void> TaskActions::completeTask(const FocusTask& task) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = state_.taskSnapshot().revision;
    const bool running = task.status == TaskStatus::active;
    const Uuid id = task.id;
    return runtime_.onCore(
        [=](AppServices& s) {
            auto result = capture([&] {
                if (running) {
                    return s.focusCoordinator->complete(now, revision).latest;
                }
                return s.taskStore->transact(
                    revision, MutationSource::user, "task.complete", id, now,
                    [&](PersistedState& state) { TaskEdits::complete(state, id, now); });
            });
            if (result.succeeded()) {
                // Reminders of a completed task are cancelled in the same job:
                // nothing the user sees waits for it.
                s.reminders.cancel(id);
            }
            return result;
        },
        [this](Outcome<TaskStoreSnapshot> result) { publishTaskChange(std::move(result)); });
}

// ---- Focus ------------------------------------------------------------------

QFuture<void> TaskActions::startTask(const FocusTask& task) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = state_.taskSnapshot().revision;
    const SessionMode mode = state_.selectedMode();
    return runtime_.onCore(
        [=](AppServices& s) {
            return capture(
                [&] { return s.focusCoordinator->startTask(task, mode, now, revision).latest; });
        },
        [this](Outcome<TaskStoreSnapshot> result) {
            const bool started = result.succeeded();
            QFuture<void> published = publishTaskChangeOrRefresh(std::move(result));
            if (started) {
                state_.setEditorError(std::nullopt);
            }
            return published;
        });
}

QFuture<void> TaskActions::resumeTask(const FocusTask& task) {
    return startTask(task);
}

QFuture<void> TaskActions::pauseRunningTask() {
    return changeRunningSession(&FocusCoordinator::pause);
}

QFuture<void> TaskActions::skipRunningTask() {
    return changeRunningSession(&FocusCoordinator::skip);
}

QFuture<void> TaskActions::changeRunningSession(RunningSessionChange change) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = state_.taskSnapshot().revision;
    return runtime_.onCore(
        [=](AppServices& s) {
            return capture([&] { return (*s.focusCoordinator.*change)(now, revision).latest; });
        },
        [this](Outcome<TaskStoreSnapshot> result) { publishTaskChange(std::move(result)); });
}

// ---- Proposals --------------------------------------------------------------

QFuture<void> TaskActions::generateRecommendations() {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::vector<PlanningProposal> proposals = RecommendationEngine::proposals(
        derived_.weeklyReview(), derived_.tasks(),
        state_.taskSnapshot().state->preferences.dailyCapacityMinutes, now);
    const std::int64_t revision = state_.taskSnapshot().revision;
    return runtime_.onCore(
        [=](AppServices& s) {
            return capture([&] { return s.recommendations.save(proposals, revision, now); });
        },
        [this, nothing = proposals.empty(),
         week = state_.reviewWeekInstant()](Outcome<TaskStoreSnapshot> result) {
            std::optional<EmptyGeneration> empty;
            if (nothing && result.succeeded()) {
                empty = EmptyGeneration{result.value().identity(), week};
            }
            publishTaskChange(std::move(result));
            if (empty) {
                state_.setEmptyGeneration(std::move(empty));
            }
        });
}

QFuture<void> TaskActions::handleProposal(const PlanningProposal& proposal, bool approve) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = state_.taskSnapshot().revision;
    const Uuid id = proposal.id;
    return runtime_.onCore(
        [=](AppServices& s) {
            return capture([&] {
                return approve ? s.recommendations.approve(id, revision, now)
                               : s.recommendations.dismiss(id, revision, now);
            });
        },
        [this](Outcome<TaskStoreSnapshot> result) {
            return publishTaskChangeOrRefresh(std::move(result));
        });
}

QFuture<void> TaskActions::approveProposal(const PlanningProposal& proposal) {
    return handleProposal(proposal, true);
}

QFuture<void> TaskActions::dismissProposal(const PlanningProposal& proposal) {
    return handleProposal(proposal, false);
}

QFuture<void> TaskActions::handleAllProposals(bool approve) {
    // The list is taken once; each call reads the revision published by the
    // one before it, and a failure does not stop the rest.
    auto pending = std::make_shared<std::vector<PlanningProposal>>(derived_.pendingProposals());
    QFuture<void> chain = finishedFuture();
    for (std::size_t index = 0; index < pending->size(); ++index) {
        chain = andThen(chain, &runtime_.context(), [this, pending, index, approve] {
            return handleProposal((*pending)[index], approve);
        });
    }
    return chain;
}

QFuture<void> TaskActions::approveAllProposals() {
    return handleAllProposals(true);
}

QFuture<void> TaskActions::dismissAllProposals() {
    return handleAllProposals(false);
}

void TaskActions::changeReviewWeek(std::int64_t weeks) {
    std::optional<Instant> moved;
    if (const auto days = checkedMultiply(weeks, std::int64_t{7})) {
        moved = runtime_.calendar().addingDays(*days, state_.reviewWeekInstant());
    }
    state_.setReviewWeekInstant(moved.value_or(state_.reviewWeekInstant()));
}

} // namespace kestrelane
