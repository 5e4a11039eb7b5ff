#pragma once

#include "app/DataFileProblem.h"
#include "core/planning/RecommendationEngine.h"
#include "core/planning/ReminderCoordinator.h"
#include "core/store/DataBackupManager.h"
#include "core/support/Calendar.h"
#include "core/support/FileChangeWatch.h"
#include "core/support/Files.h"
#include "core/support/Observers.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

// Held by pointer: a part of the model includes the collaborators it uses.
class DataFileWait;
class FocusCoordinator;
class PromptBackoffRunner;
class SessionEngine;
class TaskSessionEngine;
class TaskStore;

// The app's collaborators, built once at start and then owned by the core
// thread for the whole run: every member is touched only by jobs of that
// thread.
struct AppServices {
    // The blocking sessions and the hosts file they write.
    std::shared_ptr<SessionEngine> blockingSessions;
    std::shared_ptr<TaskStore> taskStore;
    // The focus sessions of tasks.
    std::shared_ptr<TaskSessionEngine> taskFocus;
    std::shared_ptr<FocusCoordinator> focusCoordinator;
    ReminderCoordinator reminders;
    RecommendationEngine recommendations;
    DataBackupManager backups;

    // The core thread's own copy of the user's calendar.
    Calendar calendar;
    // The runner of the hosts engine, asked whether a prompt was just dismissed.
    std::shared_ptr<PromptBackoffRunner> runner;
    // The hosts file, looked at by the heartbeat while protection is in force.
    FileChangeWatch hostsWatch;

    // The model's subscriptions to the engines; they end with the services.
    std::vector<Subscription> subscriptions;

    // The state file that could not be opened at start, as it was then (none
    // when not even that could be seen), and what the user was told.
    struct UnopenedStateFile {
        std::optional<FileIdentity> identity;
        std::string problem;
    };
    std::optional<UnopenedStateFile> unopenedStateFile;
    // Whether the state file is still to be opened because another program
    // held its lock, and whether a wait for the lock is under way.
    std::shared_ptr<DataFileWait> dataFileWait;
    // What keeps the state file from being used, as the reads find it.
    DataFileProblems dataFileProblems;
};

} // namespace kestrelane
