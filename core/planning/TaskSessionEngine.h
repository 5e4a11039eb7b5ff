#pragma once

#include "core/model/FocusTask.h"
#include "core/planning/TaskSessionError.h"
#include "core/store/TaskStore.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"
#include "core/support/Observers.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrelane {

// The focus timer of the planner: moves one task at a time through start,
// pause, resume, skip and complete, counts the seconds spent on it, and undoes a
// start on request. It keeps no task data: each change is one task-store
// transaction against the caller's expected revision, recorded with the source
// "app" whoever asked for it, and returns the snapshot after the change.
//
// Synchronous: the thread that made the engine calls every operation. The
// published values are plain copyable values.
class TaskSessionEngine {
public:
    // `store` must not be null; it is shared with the other engines of the
    // program. `calendar` decides "today" for the suggestion after a completion.
    TaskSessionEngine(std::shared_ptr<TaskStore> store, Calendar calendar);

    TaskSessionEngine(const TaskSessionEngine&) = delete;
    TaskSessionEngine& operator=(const TaskSessionEngine&) = delete;

    // The running task: the one whose timer the engine last found or made
    // running (status active). A paused task is in focus but not running.
    const std::optional<Uuid>& runningTaskID() const { return runningTaskID_; }
    // The task suggested for work after the last completion.
    const std::optional<Uuid>& nextTaskID() const { return nextTaskID_; }

    // Tells `observer` of the published values after every operation that
    // assigned any of them (also to the values they held), once the operation
    // is over, whether it succeeded or not. Observers read the getters; they
    // must not call the engine's operations.
    [[nodiscard]] Subscription observe(std::function<void()> observer);

    // Makes a pending or paused task active with a new focus segment from
    // `now` ("task.start"). Throws TaskSessionError (anotherTaskActive while
    // any other task is active, then taskNotFound, then invalidState) or the
    // store's errors, the revision conflict first.
    TaskStoreSnapshot start(const Uuid& taskID, Instant now, std::int64_t expectedRevision);

    // A start and what it takes to undo it: the snapshot after the start and
    // the task as it was just before.
    struct UndoableStart {
        TaskStoreSnapshot started;
        FocusTask before;
    };
    // start() for a caller that may have to undo it (see cancelStart).
    UndoableStart startUndoably(const Uuid& taskID, Instant now, std::int64_t expectedRevision);

    // The operations below act on the running task, the first active one in
    // stored order, found in an unlocked read before the transaction: without
    // one they throw noActiveTask before any revision is compared.

    // Closes the running segment and pauses the task ("task.pause"); an active
    // task without a running segment cannot be paused (noActiveTask).
    TaskStoreSnapshot pause(Instant now, std::int64_t expectedRevision);
    // Starts the first paused task in stored order ("task.start"); noActiveTask
    // when no task is paused.
    TaskStoreSnapshot resume(Instant now, std::int64_t expectedRevision);
    // Closes a running segment and puts the task back to pending at the end of
    // its day's open tasks, counting the skip ("task.skip"). A skip count that
    // cannot grow any further fails with invalidState and saves nothing.
    TaskStoreSnapshot skip(Instant now, std::int64_t expectedRevision);
    // Closes a running segment and completes the task ("task.complete"), then
    // suggests the next task of its planned day (today when unscheduled).
    TaskStoreSnapshot complete(Instant now, std::int64_t expectedRevision);

    // Undoes a start: the active task `before.id` becomes `before` again, the
    // task as it was before the start, pending or paused, with its start time,
    // segment and focused time as they were; the running segment is dropped,
    // not counted ("task.start.cancel"). taskNotFound when it is missing or not
    // active. Given the start's own revision, nothing else can have changed the
    // task in between.
    TaskStoreSnapshot cancelStart(const FocusTask& before, Instant now,
                                  std::int64_t expectedRevision);

    // Re-finds the first active task with a running segment; writes nothing.
    void recover(Instant now);

    // The store's current snapshot.
    TaskStoreSnapshot snapshot();

private:
    Uuid currentRunningTaskID();

    void publishRunningTaskID(std::optional<Uuid> id);
    void publishNextTaskID(std::optional<Uuid> id);

    std::optional<Uuid> runningTaskID_;
    std::optional<Uuid> nextTaskID_;
    ChangeAnnouncer changes_;

    std::shared_ptr<TaskStore> store_;
    Calendar calendar_;
};

} // namespace kestrelane
