#pragma once

#include "core/model/LocalDay.h"
#include "core/planning/TimeSpent.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <QFuture>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrelane {

class DerivedValues;
struct AppServices;
class FocusCoordinator;
struct FocusChange;
class ModelRuntime;
class PublishedState;
class ReminderWarning;
struct FocusTask;
struct PersistedState;
struct PlanningProposal;
struct TaskStoreSnapshot;
template <class T>
class Outcome;

// The user's actions on tasks: edits, focus and the planning proposals. Each
// first sets the clock, then runs its engine work on the core thread and
// publishes what it gave on the GUI thread. None throws: a failure ends in
// `editorError`.
class TaskActions {
public:
    TaskActions(ModelRuntime& runtime, const DerivedValues& derived);

    // Reads the task list again.
    QFuture<void> refreshTasks();

    QFuture<void> addTask();
    QFuture<void> saveTask(const FocusTask& edited, TimeSpent timeSpent = TimeSpent::replace);
    QFuture<void> moveTask(const FocusTask& task, const LocalDay& day,
                           std::optional<std::int64_t> position = std::nullopt);
    QFuture<void> unscheduleTask(const FocusTask& task);
    QFuture<void> reorderTask(const Uuid& taskID, const Uuid& targetID);
    QFuture<void> completeTask(const FocusTask& task);

    QFuture<void> startTask(const FocusTask& task);
    QFuture<void> resumeTask(const FocusTask& task);
    QFuture<void> pauseRunningTask();
    QFuture<void> skipRunningTask();

    QFuture<void> generateRecommendations();
    QFuture<void> approveProposal(const PlanningProposal& proposal);
    QFuture<void> dismissProposal(const PlanningProposal& proposal);
    QFuture<void> approveAllProposals();
    QFuture<void> dismissAllProposals();
    void changeReviewWeek(std::int64_t weeks);

    static std::string reminderMessage(const ReminderWarning& warning);

    // Core thread: the reminders of the stored tasks, scheduled as the tasks
    // stand (ReminderCoordinator::reconcile), at start and after the data was
    // replaced; `tasks`, `failure`: the read of the state file that found
    // them. Nothing while it could not be read: the tasks last read may be
    // gone from it. What to tell the user; none when all went well.
    static std::optional<std::string> scheduleStoredReminders(AppServices& services,
                                                              const TaskStoreSnapshot& tasks,
                                                              bool readFailed, Instant now);

private:
    QFuture<void> runTaskChange(const char* action, std::optional<Uuid> taskID,
                                std::function<void(PersistedState&)> change,
                                std::function<void()> afterSuccess);
    // The end of a task-list change: the new snapshot, or the error shown.
    void publishTaskChange(Outcome<TaskStoreSnapshot> result);
    // The same, but after a failure the list is read again before the error
    // shows, for changes that fail when the list moved underneath them.
    QFuture<void> publishTaskChangeOrRefresh(Outcome<TaskStoreSnapshot> result);
    // Pausing and skipping act on whichever session runs: only the
    // coordinator's call differs.
    using RunningSessionChange = FocusChange (FocusCoordinator::*)(Instant, std::int64_t);
    QFuture<void> changeRunningSession(RunningSessionChange change);
    QFuture<void> handleProposal(const PlanningProposal& proposal, bool approve);
    QFuture<void> handleAllProposals(bool approve);

    ModelRuntime& runtime_;
    PublishedState& state_;
    const DerivedValues& derived_;
};

} // namespace kestrelane
