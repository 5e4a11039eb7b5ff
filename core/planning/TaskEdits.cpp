/*
 * Implements the task edits on the state that a transaction loaded. The mutating edits reach the
 * stored task through require(), which throws when find() returns null, and each of them stamps
 * updatedAt with the caller's `now`. newTask() only builds a task, and add() is what stores it.
 * When no position is given, queue positions come from PlannerEngine::nextManualPosition.
 */
#include "core/planning/TaskEdits.h"

#include "core/planning/PlannerEngine.h"
#include "core/planning/TaskSessionError.h"

#include <utility>

namespace kestrelane::TaskEdits {

FocusTask newTask(NewTask fields, const std::vector<FocusTask>& tasks, Instant now) {
    // The position is computed over the existing tasks before the new one exists, so the new task
    // never counts itself.
    const std::int64_t position =
        PlannerEngine::nextManualPosition(tasks, fields.plannedDay, fields.priority);
    return FocusTask::create({
        .title = std::move(fields.title),
        .plannedDay = fields.plannedDay,
        .estimatedMinutes = fields.estimatedMinutes,
        .priority = fields.priority,
        .manualPosition = position,
        .createdAt = now,
    });
}

void add(PersistedState& state, FocusTask task) {
    state.tasks.push_back(std::move(task));
}

// A linear scan returning a pointer into state.tasks, valid only until that vector next grows.
FocusTask* find(PersistedState& state, const Uuid& id) {
    for (FocusTask& task : state.tasks) {
        if (task.id == id) {
            return &task;
        }
    }
    return nullptr;
}

FocusTask& require(PersistedState& state, const Uuid& id) {
    if (FocusTask* task = find(state, id)) {
        return *task;
    }
    throw TaskSessionError::taskNotFound();
}

void update(FocusTask& stored, const FocusTask& edited, TimeSpent timeSpent, Instant now) {
    // Expands to one assignment per member pointer in editorFields, such as stored.title =
    // edited.title, so a new pointer there is copied with no other change.
    std::apply([&](auto... field) { ((stored.*field = edited.*field), ...); }, editorFields);
    if (timeSpent == TimeSpent::replace) {
        stored.accumulatedFocusSeconds = edited.accumulatedFocusSeconds;
    }
    stored.updatedAt = now;
}

void save(PersistedState& state, const FocusTask& edited, TimeSpent timeSpent, Instant now) {
    // The lookup comes before validation, so a missing task reports taskNotFound even when the
    // edit is invalid. Both run before any field changes, so a throw leaves the stored task as it
    // was.
    FocusTask& stored = require(state, edited.id);
    edited.validate();
    update(stored, edited, timeSpent, now);
}

void move(PersistedState& state, const Uuid& id, TaskPriority priority, const LocalDay& day,
          std::optional<std::int64_t> position, Instant now) {
    FocusTask& stored = require(state, id);
    stored.plannedDay = day;
    // value_or evaluates its argument even when a position is given, and this happens after the
    // day is set, so nextManualPosition already sees the task on `day`.
    stored.manualPosition =
        position.value_or(PlannerEngine::nextManualPosition(state.tasks, day, priority));
    stored.updatedAt = now;
}

void unschedule(PersistedState& state, const Uuid& id, Instant now) {
    FocusTask& stored = require(state, id);
    stored.plannedDay.reset();
    stored.scheduledStart.reset();
    stored.updatedAt = now;
}

Positions positionsOf(const std::vector<FocusTask>& tasks) {
    Positions positions;
    for (const FocusTask& task : tasks) {
        positions.insert_or_assign(task.id, task.manualPosition);
    }
    return positions;
}

void reorder(PersistedState& state, const LocalDay& day, const Positions& positions, Instant now) {
    for (FocusTask& task : state.tasks) {
        // Tasks planned for other days keep their position even when `positions` names them.
        if (task.plannedDay != day) {
            continue;
        }
        if (const auto found = positions.find(task.id); found != positions.end()) {
            task.manualPosition = found->second;
            task.updatedAt = now;
        }
    }
}

void complete(PersistedState& state, const Uuid& id, Instant now) {
    FocusTask& stored = require(state, id);
    // Only the status and the two stamps change; the planned day, the scheduled start and the
    // reminder stay.
    stored.status = TaskStatus::completed;
    stored.completedAt = now;
    stored.updatedAt = now;
}

} // namespace kestrelane::TaskEdits
