#pragma once

#include "core/model/FocusTask.h"
#include "core/model/LocalDay.h"
#include "core/model/PersistedState.h"
#include "core/model/TaskPriority.h"
#include "core/planning/TimeSpent.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace kestrelane {

// The changes that the app and the agent make to stored tasks outside the
// focus timer. Each edit is the body of one task-store transaction and works
// on the state that the transaction loaded; the caller names the audit action
// (in brackets below) and the source. Both programs call these, so a task is
// created and edited by the same rules whoever asks.
namespace TaskEdits {

// What a new task is made from; every other field takes its creation default
// (pending, no notes, no scheduled start, reminder or blocking group).
struct NewTask {
    std::string title;
    std::optional<LocalDay> plannedDay;
    std::optional<std::int64_t> estimatedMinutes;
    TaskPriority priority = TaskPriority::normal;
};

// A new task created and updated at `now`, placed behind the open tasks of its
// day in `tasks`. The title is trimmed; throws ProductivityValidationError for
// a blank title or an estimate outside 0 to 1440 minutes.
FocusTask newTask(NewTask fields, const std::vector<FocusTask>& tasks, Instant now);

// ("task.create") Appends `task` behind the stored tasks.
void add(PersistedState& state, FocusTask task);

// The first stored task with this identifier, or null.
FocusTask* find(PersistedState& state, const Uuid& id);
// The same, throwing TaskSessionError::taskNotFound when there is none.
FocusTask& require(PersistedState& state, const Uuid& id);

// The fields a task's editor owns, listed once: saving an edited task (the
// app's editor, the agent's update) copies these and no others. A field the
// editor gains is added here, or saving drops it; the tests classify every
// field of FocusTask and stop compiling when one is added unclassified. The
// focused time is the editor's too, but is copied only on request (TimeSpent).
inline constexpr auto editorFields = std::tuple{&FocusTask::title,
                                                &FocusTask::notes,
                                                &FocusTask::plannedDay,
                                                &FocusTask::scheduledStart,
                                                &FocusTask::estimatedMinutes,
                                                &FocusTask::priority,
                                                &FocusTask::reminder,
                                                &FocusTask::blockingGroupID};

// Copies the editorFields from `edited` onto `stored` (the title as it is, not
// trimmed), and the focused time with TimeSpent::replace, and sets `updatedAt`
// to `now`. Identity, queue position, status and the timer's fields stay the
// stored task's, whatever `edited` holds, so a running focus segment goes on.
// Checks nothing.
void update(FocusTask& stored, const FocusTask& edited, TimeSpent timeSpent, Instant now);

// ("task.update") The editor's save: finds the stored task (taskNotFound),
// validates the edited copy (ProductivityValidationError), then update().
void save(PersistedState& state, const FocusTask& edited, TimeSpent timeSpent, Instant now);

// ("task.move") Plans the task for `day` at `position`, or when none is given
// behind that day's open tasks, counting the task itself once it is on the
// day (`priority` is the task's as the caller saw it). Its scheduled start,
// status and reminders stay. Throws taskNotFound.
void move(PersistedState& state, const Uuid& id, TaskPriority priority, const LocalDay& day,
          std::optional<std::int64_t> position, Instant now);

// ("task.unschedule") Clears the planned day and the scheduled start. Throws
// taskNotFound.
void unschedule(PersistedState& state, const Uuid& id, Instant now);

// Manual positions by task, as a reordered list holds them (the later of two
// tasks with one identifier wins).
using Positions = std::unordered_map<Uuid, std::int64_t>;
Positions positionsOf(const std::vector<FocusTask>& tasks);

// ("task.reorder") Gives every stored task planned on `day` that `positions`
// names its position there, and stamps it with `now` even when the position
// is the same. Never throws.
void reorder(PersistedState& state, const LocalDay& day, const Positions& positions, Instant now);

// ("task.complete") Completes a task whose timer is not running: no focus
// segment is closed and no blocking session ended. Throws taskNotFound.
void complete(PersistedState& state, const Uuid& id, Instant now);

} // namespace TaskEdits

} // namespace kestrelane
