#pragma once

#include "app/DataFileProblem.h"
#include "core/store/TaskStoreSnapshot.h"

#include <exception>
#include <optional>
#include <string>

namespace kestrelane {

struct AppServices;
class PublishedState;

// Core thread. Opens the task store on the state file once the migration
// that comes first has run; `migrationFailure` is what it threw. Returns why
// the file could not be opened: the app then goes on from the initial state
// in memory, and the file is left exactly as it is. A lock that another
// program kept for the whole wait is no such problem: the opening is owed
// (services.dataFileWait), and readTasks tries it again.
std::optional<std::string> openTaskStore(AppServices& services,
                                         const std::exception_ptr& migrationFailure);

// The tasks as a heartbeat or a refresh reads them.
struct TasksRead {
    // None while the state file is still to be opened: the tasks it holds
    // are not known.
    std::optional<TaskStoreSnapshot> snapshot;
    // Why an owed opening failed, for the user.
    std::optional<std::string> openProblem;
    // What keeps the state file from being used, found with the snapshot.
    std::optional<DataFileProblem> problem;
};
// Core thread: first opens the state file when its opening is owed (the
// migration under the lock, then the read), then reads the tasks.
TasksRead readTasks(AppServices& services);

// GUI thread: publishes the tasks read and what keeps the state file from
// being used, or why it could not be opened; nothing while the file is
// still to be opened.
void publishTasksRead(PublishedState& state, TasksRead tasks);

} // namespace kestrelane
