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
struct FocusTask;
struct PlanningProposal;
struct TaskStoreSnapshot;

// The user's actions on tasks: edits, focus and the planning proposals. Each
// runs through ModelRuntime::act (the clock set, refused without the data),
// then runs its engine work on the core thread and publishes the tasks it
// gave on the GUI thread (changeTasks). None throws: a failure ends in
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

    // Core thread: the reminders of the stored tasks, scheduled as the tasks
    // stand (ReminderCoordinator::reconcile), at start and after the data was
    // replaced; `tasks`, `failure`: the read of the state file that found
    // them. Nothing while it could not be read: the tasks last read may be
    // gone from it. What to tell the user; none when all went well.
    static std::optional<std::string> scheduleStoredReminders(AppServices& services,
                                                              const TaskStoreSnapshot& tasks,
                                                              bool readFailed, Instant now);

private:
    // What a change of the tasks does when it fails: shows the error, or
    // first reads the list again, for changes that fail when the list moved
    // underneath them (or that moved it themselves before failing).
    enum class AfterFailure { show, refreshThenShow };
    // A change of the tasks: `job` runs on the core thread and gives the
    // tasks as it left them, which are published; then `afterSuccess` runs
    // with them (the change ends once a future it returns has finished).
    template <AfterFailure afterFailure, class Job, class AfterSuccess>
    QFuture<void> changeTasks(Job job, AfterSuccess afterSuccess);
    QFuture<void> publishFailure(std::string error, AfterFailure afterFailure);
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
