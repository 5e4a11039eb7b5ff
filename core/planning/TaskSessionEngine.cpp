/*
 * Runs the focus timer's operations, each as one task-store transaction against the caller's
 * expected revision. Operations that change tasks, and recover, hold a ChangeAnnouncer scope while
 * they work. Each scope covers a transaction whose closure checks the task's status and edits it
 * in place, then calls publishRunningTaskID and publishNextTaskID, each of which signals a change.
 * Pause, skip and complete first find the running task in an unlocked snapshot read
 * (currentRunningTaskID), then re-check it inside the transaction with stillRunningTask. Resume
 * picks a paused task the same way and goes through start, which goes through startUndoably. The
 * two published identifiers are the engine's only state beside the store.
 */
#include "core/planning/TaskSessionEngine.h"

#include "core/model/FocusTask.h"
#include "core/planning/FocusedTime.h"
#include "core/planning/PlannerEngine.h"
#include "core/support/CheckedMath.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrelane {

namespace {

// Action names handed to transact with each change; resume uses startAction because it goes
// through start.
constexpr const char* startAction = "task.start";
constexpr const char* pauseAction = "task.pause";
constexpr const char* skipAction = "task.skip";
constexpr const char* completeAction = "task.complete";
constexpr const char* cancelStartAction = "task.start.cancel";

// The first task with this identifier, or null.
template <class Tasks>
auto findTask(Tasks& tasks, const Uuid& id) -> decltype(&tasks.front()) {
    // A linear scan; with duplicate identifiers the first match wins.
    for (auto& task : tasks) {
        if (task.id == id) {
            return &task;
        }
    }
    return nullptr;
}

// The running task `id` inside a transaction; the pre-read found it active, but
// the other program may have changed it since.
FocusTask& stillRunningTask(PersistedState& state, const Uuid& id) {
    FocusTask* task = findTask(state.tasks, id);
    // A task that vanished also gives noActiveTask here, not taskNotFound.
    if (task == nullptr || task->status != TaskStatus::active) {
        throw TaskSessionError::noActiveTask();
    }
    return *task;
}

// Adds the running segment to the focused seconds (as focusedSeconds counts
// it) and stops it. A segment that adds nothing still stops: refusing would
// leave the task stuck in its state for good.
void closeRunningSegment(FocusTask& task, Instant now) {
    // This must come before the reset on the next line, while the segment's start is still set for
    // focusedSeconds to count.
    task.accumulatedFocusSeconds = focusedSeconds(task, now);
    task.activeSegmentStartedAt.reset();
}

} // namespace

TaskSessionEngine::TaskSessionEngine(std::shared_ptr<TaskStore> store, Calendar calendar)
    : store_(std::move(store)), calendar_(std::move(calendar)) {
    // A null store is refused here, so no operation below has to check store_.
    if (!store_) {
        throw std::invalid_argument("TaskSessionEngine needs a task store");
    }
}

Subscription TaskSessionEngine::observe(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer));
}

TaskStoreSnapshot TaskSessionEngine::start(const Uuid& taskID, Instant now,
                                           std::int64_t expectedRevision) {
    // The copy of the task as it was is dropped; only cancelStart needs it.
    return startUndoably(taskID, now, expectedRevision).started;
}

TaskSessionEngine::UndoableStart TaskSessionEngine::startUndoably(const Uuid& taskID, Instant now,
                                                                  std::int64_t expectedRevision) {
    const ChangeAnnouncer::Scope announcing(changes_);
    // Filled inside the closure; when the closure throws, this function throws too, so a
    // default-made value is never returned.
    FocusTask before;
    TaskStoreSnapshot result = store_->transact(
        expectedRevision, MutationSource::app, startAction, taskID, now,
        [&](PersistedState& state) {
            // Only other tasks count, so starting a task that is itself already active passes this
            // check and then fails with invalidState below, since active is neither pending nor
            // paused.
            const bool anotherActive =
                std::any_of(state.tasks.begin(), state.tasks.end(), [&](const FocusTask& t) {
                    return t.id != taskID && t.status == TaskStatus::active;
                });
            if (anotherActive) {
                throw TaskSessionError::anotherTaskActive();
            }
            FocusTask* task = findTask(state.tasks, taskID);
            if (task == nullptr) {
                throw TaskSessionError::taskNotFound();
            }
            if (task->status != TaskStatus::pending && task->status != TaskStatus::paused) {
                throw TaskSessionError::invalidState();
            }
            // Copied before any field changes so that cancelStart can put back every field
            // exactly.
            before = *task;
            task->status = TaskStatus::active;
            // Set on the first start only: resuming a paused task keeps its original start time.
            if (!task->startedAt) {
                task->startedAt = now;
            }
            task->activeSegmentStartedAt = now;
            task->updatedAt = now;
        });
    // Published only after transact returns; the suggestion from the last completion is cleared
    // once a task runs.
    publishRunningTaskID(taskID);
    publishNextTaskID(std::nullopt);
    return {std::move(result), std::move(before)};
}

TaskStoreSnapshot TaskSessionEngine::pause(Instant now, std::int64_t expectedRevision) {
    const ChangeAnnouncer::Scope announcing(changes_);
    // currentRunningTaskID also publishes the id it finds, so that value stays published even when
    // the transaction below throws.
    const Uuid id = currentRunningTaskID();
    TaskStoreSnapshot result = store_->transact(expectedRevision, MutationSource::app, pauseAction,
                                                id, now, [&](PersistedState& state) {
                                                    FocusTask& task = stillRunningTask(state, id);
                                                    // An active task can lack a segment start; it is
                                                    // refused rather than closed.
                                                    if (!task.activeSegmentStartedAt) {
                                                        throw TaskSessionError::noActiveTask();
                                                    }
                                                    closeRunningSegment(task, now);
                                                    task.status = TaskStatus::paused;
                                                    task.updatedAt = now;
                                                });
    publishRunningTaskID(std::nullopt);
    return result;
}

TaskStoreSnapshot TaskSessionEngine::resume(Instant now, std::int64_t expectedRevision) {
    const Uuid id = [&] {
        // Let go before the transaction, which may then change the stored
        // document in place instead of copying it.
        const TaskStoreSnapshot current = store_->snapshot();
        const auto& tasks = current.state->tasks;
        const auto paused = std::find_if(tasks.begin(), tasks.end(), [](const FocusTask& t) {
            return t.status == TaskStatus::paused;
        });
        if (paused == tasks.end()) {
            throw TaskSessionError::noActiveTask();
        }
        return paused->id;
    }();
    return start(id, now, expectedRevision);
}

TaskStoreSnapshot TaskSessionEngine::skip(Instant now, std::int64_t expectedRevision) {
    const ChangeAnnouncer::Scope announcing(changes_);
    const Uuid id = currentRunningTaskID();
    TaskStoreSnapshot result = store_->transact(
        expectedRevision, MutationSource::app, skipAction, id, now, [&](PersistedState& state) {
            FocusTask& task = stillRunningTask(state, id);
            // checkedAdd gives an empty result when skipCount is already at its type's maximum; it
            // is checked before any field changes, so a failed skip leaves the task untouched.
            const auto skips = checkedAdd(task.skipCount, 1);
            if (!skips) {
                throw TaskSessionError::invalidState();
            }
            closeRunningSegment(task, now);
            // Pending, not paused: resume only looks for paused tasks, so it will not pick a
            // skipped one.
            task.status = TaskStatus::pending;
            task.skipCount = *skips;
            task.lastSkippedAt = now;
            task.updatedAt = now;
            // Counted over the list as changed so far, the skipped task with its
            // own old position included: it goes behind its day's open tasks.
            task.manualPosition =
                PlannerEngine::nextManualPosition(state.tasks, task.plannedDay, task.priority);
        });
    publishRunningTaskID(std::nullopt);
    return result;
}

TaskStoreSnapshot TaskSessionEngine::complete(Instant now, std::int64_t expectedRevision) {
    const ChangeAnnouncer::Scope announcing(changes_);
    const Uuid id = currentRunningTaskID();
    TaskStoreSnapshot result = store_->transact(
        expectedRevision, MutationSource::app, completeAction, id, now, [&](PersistedState& state) {
            FocusTask& task = stillRunningTask(state, id);
            closeRunningSegment(task, now);
            task.status = TaskStatus::completed;
            task.completedAt = now;
            task.updatedAt = now;
        });
    publishRunningTaskID(std::nullopt);

    // The day comes from the committed copy: its planned day when it has one, else the calendar
    // day holding `now`; if the calendar cannot place `now`, day stays empty and nothing is
    // suggested.
    std::optional<LocalDay> day;
    if (const FocusTask* completed = findTask(result.state->tasks, id);
        completed != nullptr && completed->plannedDay) {
        day = completed->plannedDay;
    } else {
        day = LocalDay::containing(now, calendar_);
    }
    std::optional<Uuid> next;
    if (day) {
        if (const auto task = PlannerEngine::nextTask(result.state->tasks, *day, now, calendar_)) {
            next = task->id;
        }
    }
    // Published even when empty, which clears any earlier suggestion.
    publishNextTaskID(next);
    return result;
}

TaskStoreSnapshot TaskSessionEngine::cancelStart(const FocusTask& before, Instant now,
                                                 std::int64_t expectedRevision) {
    const ChangeAnnouncer::Scope announcing(changes_);
    TaskStoreSnapshot result =
        store_->transact(expectedRevision, MutationSource::app, cancelStartAction, before.id, now,
                         [&](PersistedState& state) {
                             FocusTask* task = findTask(state.tasks, before.id);
                             // A task that exists but is no longer active (paused, skipped or
                             // completed since) gives taskNotFound too.
                             if (task == nullptr || task->status != TaskStatus::active) {
                                 throw TaskSessionError::taskNotFound();
                             }
                             // The start is undone as if it never was: a paused
                             // task stays paused, and the segment it began
                             // counts for nothing.
                             *task = before;
                         });
    publishRunningTaskID(std::nullopt);
    return result;
}

// Reads only; the instant is not used.
void TaskSessionEngine::recover(Instant /*now*/) {
    const ChangeAnnouncer::Scope announcing(changes_);
    const TaskStoreSnapshot current = store_->snapshot();
    std::optional<Uuid> running;
    for (const FocusTask& task : current.state->tasks) {
        // Unlike currentRunningTaskID, this also requires a segment start, so an active task
        // without one leaves nothing running.
        if (task.status == TaskStatus::active && task.activeSegmentStartedAt) {
            running = task.id;
            break;
        }
    }
    // Published even when nothing is found, so an identifier left over from before is cleared.
    publishRunningTaskID(running);
}

TaskStoreSnapshot TaskSessionEngine::snapshot() {
    return store_->snapshot();
}

Uuid TaskSessionEngine::currentRunningTaskID() {
    // A read outside any transaction; the callers re-check the task inside their own transaction.
    const TaskStoreSnapshot current = store_->snapshot();
    for (const FocusTask& task : current.state->tasks) {
        if (task.status == TaskStatus::active) {
            publishRunningTaskID(task.id);
            return task.id;
        }
    }
    throw TaskSessionError::noActiveTask();
}

void TaskSessionEngine::publishRunningTaskID(std::optional<Uuid> id) {
    runningTaskID_ = std::move(id);
    // Every publish signals, so an operation that publishes both identifiers signals twice within
    // its one scope.
    changes_.changed();
}

void TaskSessionEngine::publishNextTaskID(std::optional<Uuid> id) {
    nextTaskID_ = std::move(id);
    changes_.changed();
}

} // namespace kestrelane
