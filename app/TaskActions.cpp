// The user's actions on tasks: edits, focus and proposals.

#include "app/TaskActions.h"

#include "app/AppServices.h"
#include "app/DataFileProblem.h"
#include "app/DerivedValues.h"
#include "app/ModelRuntime.h"
#include "app/Outcome.h"
#include "app/ReminderText.h"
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

// Without storage nothing is read, and the returned future is already finished.
QFuture<void> TaskActions::refreshTasks() {
    if (!runtime_.hasStorage()) {
        return finishedFuture();
    }
    // Reads on the core thread, then publishes the result through the second callable.
    return runtime_.onCore([](AppServices& s) { return readTasks(s); },
                           [this](TasksRead tasks) { publishTasksRead(state_, std::move(tasks)); });
}

std::optional<std::string> TaskActions::scheduleStoredReminders(AppServices& services,
                                                                const TaskStoreSnapshot& tasks,
                                                                bool readFailed, Instant now) {
    // After a failed read the stored reminders are left as they are, and no message is given.
    if (readFailed) {
        return std::nullopt;
    }
    const std::optional<ReminderWarning> warning =
        services.reminders.reconcile(tasks.state->tasks, now);
    if (!warning) {
        return std::nullopt;
    }
    return storedRemindersMessage(*warning);
}

// ---- Task edits -------------------------------------------------------------

template <TaskActions::AfterFailure afterFailure, class Job, class AfterSuccess>
QFuture<void> TaskActions::changeTasks(Job job, AfterSuccess afterSuccess) {
    // `continues` is true when afterSuccess returns a QFuture (a reminder sync or cancel follows).
    // The continuation must then return a future, and so must any path taking refreshThenShow.
    constexpr bool continues =
        std::is_same_v<std::invoke_result_t<AfterSuccess&, const TaskStoreSnapshot&>,
                       QFuture<void>>;
    return runtime_.onCore(
        [job = std::move(job)](AppServices& s) { return capture([&] { return job(s); }); },
        [this, afterSuccess = std::move(afterSuccess)](Outcome<TaskStoreSnapshot> result) {
            // Ends with the publication itself unless more work follows: a
            // change's future finishes in the turn its result arrives.
            if constexpr (continues || afterFailure == AfterFailure::refreshThenShow) {
                if (!result.succeeded()) {
                    return publishFailure(std::move(result.error()), afterFailure);
                }
                // Copied before the value is moved into the state, so afterSuccess runs after
                // publication but still gets the saved snapshot.
                const TaskStoreSnapshot saved = result.value();
                state_.setTaskSnapshot(std::move(result.value()));
                if constexpr (continues) {
                    return afterSuccess(saved);
                } else {
                    afterSuccess(saved);
                    return finishedFuture();
                }
            } else {
                // The plain show path with nothing after it: the error goes to the editor and the
                // continuation returns void.
                if (!result.succeeded()) {
                    state_.setEditorError(std::move(result.error()));
                    return;
                }
                const TaskStoreSnapshot saved = result.value();
                state_.setTaskSnapshot(std::move(result.value()));
                afterSuccess(saved);
            }
        });
}

// With refreshThenShow, the tasks are read again before the error shows, so the list matches the
// stored revision the failed change met.
QFuture<void> TaskActions::publishFailure(std::string error, AfterFailure afterFailure) {
    if (afterFailure == AfterFailure::show) {
        state_.setEditorError(std::move(error));
        return finishedFuture();
    }
    return andThen(refreshTasks(), &runtime_.context(), [this, error = std::move(error)] {
        state_.setEditorError(error);
        return finishedFuture();
    });
}

namespace {

// Core thread: `change` saved as the user's `action` on the tasks of
// `start`'s revision.
auto transaction(const char* action, std::optional<Uuid> taskID, ActionStart start,
                 std::function<void(PersistedState&)> change) {
    return
        [action = std::string(action), taskID, start, change = std::move(change)](AppServices& s) {
            // The change is made against the revision the action started from, with the user as
            // its source and the action name and task id given.
            return s.taskStore->transact(start.revision, MutationSource::user, action, taskID,
                                         start.now, change);
        };
}

// After a success with nothing more to do.
void nothingMore(const TaskStoreSnapshot&) {}

} // namespace

QFuture<void> TaskActions::addTask() {
    return runtime_.act(ActionNeeds::data, [this](ActionStart start) {
        std::optional<FocusTask> task;
        try {
            // The task is built on the GUI thread from the quick title and the selected day; if
            // newTask throws, its message shows in the editor and nothing is stored.
            task = TaskEdits::newTask(
                {.title = state_.quickTitle(), .plannedDay = state_.selectedDay()},
                derived_.tasks(), start.now);
        } catch (const std::exception& error) {
            state_.setEditorError(std::string(error.what()));
            return finishedFuture();
        }
        return changeTasks<AfterFailure::show>(
            transaction("task.create", task->id, start,
                        [task = *task](PersistedState& state) { TaskEdits::add(state, task); }),
            [this](const TaskStoreSnapshot&) {
                // Cleared only after a successful save, so a failed save keeps what the user
                // typed.
                state_.setQuickTitle({});
                state_.setEditorError(std::nullopt);
            });
    });
}

QFuture<void> TaskActions::saveTask(const FocusTask& edited, TimeSpent timeSpent) {
    return runtime_.act(ActionNeeds::data, [this, edited, timeSpent](ActionStart start) {
        // The save closes the editor it came from, never one the user opened
        // while it was being stored (the same task's included).
        const std::uint64_t selection = state_.selectionCount();
        return changeTasks<AfterFailure::show>(
            transaction("task.update", edited.id, start,
                        [edited, timeSpent, now = start.now](PersistedState& state) {
                            TaskEdits::save(state, edited, timeSpent, now);
                        }),
            [this, selection, edited](const TaskStoreSnapshot&) {
                if (state_.selectionCount() == selection) {
                    state_.setSelectedTask(std::nullopt);
                }
                // The reminder sync runs only after the save is published, and saveTask's future
                // ends after it. A warning shows as an alert while the save stands.
                return runtime_.onCore(
                    [edited](AppServices& s) { return s.reminders.sync(edited); },
                    [this](std::optional<ReminderWarning> warning) {
                        if (warning) {
                            state_.setReminderWarning(reminderMessage(*warning));
                        }
                    });
            });
    });
}

QFuture<void> TaskActions::moveTask(const FocusTask& task, const LocalDay& day,
                                    std::optional<std::int64_t> position) {
    return runtime_.act(ActionNeeds::data, [this, task, day, position](ActionStart start) {
        return changeTasks<AfterFailure::show>(
            transaction("task.move", task.id, start,
                        [id = task.id, priority = task.priority, day, position,
                         now = start.now](PersistedState& state) {
                            // The priority is the one the caller's copy of the task held.
                            TaskEdits::move(state, id, priority, day, position, now);
                        }),
            nothingMore);
    });
}

QFuture<void> TaskActions::unscheduleTask(const FocusTask& task) {
    return runtime_.act(ActionNeeds::data, [this, id = task.id](ActionStart start) {
        return changeTasks<AfterFailure::show>(
            transaction("task.unschedule", id, start,
                        [id, now = start.now](PersistedState& state) {
                            TaskEdits::unschedule(state, id, now);
                        }),
            [this, id](const TaskStoreSnapshot&) {
                // The reminders are cancelled only after the unschedule was stored; the GUI side
                // has nothing to do.
                return runtime_.onCore([id](AppServices& s) { s.reminders.cancel(id); }, [] {});
            });
    });
}

QFuture<void> TaskActions::reorderTask(const Uuid& taskID, const Uuid& targetID) {
    return runtime_.act(ActionNeeds::data, [this, taskID, targetID](ActionStart start) {
        const LocalDay day = state_.selectedDay();
        // The positions are computed on the GUI thread from the derived tasks of the selected day.
        // If the stored list moved on meanwhile, the failure refreshes the tasks before the error
        // shows.
        const TaskEdits::Positions positions =
            TaskEdits::positionsOf(PlannerEngine::reorder(derived_.tasks(), taskID, targetID, day));
        return changeTasks<AfterFailure::refreshThenShow>(
            transaction("task.reorder", taskID, start,
                        [day, positions, now = start.now](PersistedState& state) {
                            TaskEdits::reorder(state, day, positions, now);
                        }),
            nothingMore);
    });
}

QFuture<void> TaskActions::completeTask(const FocusTask& task) {
    return runtime_.act(ActionNeeds::data, [this, task](ActionStart start) {
        const bool running = task.status == TaskStatus::active;
        const Uuid id = task.id;
        const auto complete =
            transaction("task.complete", id, start, [id, now = start.now](PersistedState& state) {
                TaskEdits::complete(state, id, now);
            });
        return changeTasks<AfterFailure::show>(
            [=](AppServices& s) {
                // A task whose status is active completes through the focus coordinator, and any
                // other through the plain complete transaction; `latest` is the snapshot
                // published.
                TaskStoreSnapshot completed =
                    running ? s.focusCoordinator->complete(start.now, start.revision).latest
                            : complete(s);
                // Reminders of a completed task are cancelled in the same job:
                // nothing the user sees waits for it.
                s.reminders.cancel(id);
                return completed;
            },
            nothingMore);
    });
}

// ---- Focus ------------------------------------------------------------------

QFuture<void> TaskActions::startTask(const FocusTask& task) {
    return runtime_.act(ActionNeeds::data, [this, task](ActionStart start) {
        // The mode is read when the action starts, not when the job runs.
        const SessionMode mode = state_.selectedMode();
        // A start whose block failed was saved and undone: the list moved on
        // by two revisions.
        return changeTasks<AfterFailure::refreshThenShow>(
            [=](AppServices& s) {
                return s.focusCoordinator->startTask(task, mode, start.now, start.revision).latest;
            },
            [this](const TaskStoreSnapshot&) { state_.setEditorError(std::nullopt); });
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
    return runtime_.act(ActionNeeds::data, [this, change](ActionStart start) {
        return changeTasks<AfterFailure::show>(
            [=](AppServices& s) {
                // `change` is a FocusCoordinator member taking (now, revision); pause and skip
                // share this path.
                return (*s.focusCoordinator.*change)(start.now, start.revision).latest;
            },
            nothingMore);
    });
}

// ---- Proposals --------------------------------------------------------------

QFuture<void> TaskActions::generateRecommendations() {
    return runtime_.act(ActionNeeds::data, [this](ActionStart start) {
        // The proposals are computed on the GUI thread from the derived review and tasks and the
        // stored daily capacity. Only saving them runs on the core thread.
        const std::vector<PlanningProposal> proposals = RecommendationEngine::proposals(
            derived_.weeklyReview(), derived_.tasks(),
            state_.taskSnapshot().state->preferences.dailyCapacityMinutes, start.now);
        return changeTasks<AfterFailure::show>(
            [=](AppServices& s) {
                return s.recommendations.save(proposals, start.revision, start.now);
            },
            [this, nothing = proposals.empty(),
             week = state_.reviewWeekInstant()](const TaskStoreSnapshot& saved) {
                // Only an empty result is recorded, tied to the saved identity and the week shown
                // at the click; ReviewPageModel::nothingToMove compares both.
                if (nothing) {
                    state_.setEmptyGeneration(EmptyGeneration{saved.identity(), week});
                }
            });
    });
}

QFuture<void> TaskActions::handleProposal(const PlanningProposal& proposal, bool approve) {
    return runtime_.act(ActionNeeds::data, [this, id = proposal.id, approve](ActionStart start) {
        return changeTasks<AfterFailure::refreshThenShow>(
            [=](AppServices& s) {
                return approve ? s.recommendations.approve(id, start.revision, start.now)
                               : s.recommendations.dismiss(id, start.revision, start.now);
            },
            nothingMore);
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
        // Each step starts only when the one before has finished, so its act reads the revision
        // that step published.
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
    // An overflowing weeks × 7 leaves the week unchanged, and so does addingDays returning
    // nothing; for example, weeks = -1 moves back 7 days.
    if (const auto days = checkedMultiply(weeks, std::int64_t{7})) {
        moved = runtime_.calendar().addingDays(*days, state_.reviewWeekInstant());
    }
    state_.setReviewWeekInstant(moved.value_or(state_.reviewWeekInstant()));
}

} // namespace kestrelane
