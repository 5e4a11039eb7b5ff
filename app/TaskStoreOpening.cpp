/*
 * Opens the task store and reads its tasks on the core thread, and publishes them on the GUI
 * thread. openTaskStore rethrows the migration's failure so one set of handlers turns it, or the
 * opening's own failure, into a message. readTasks retries an owed opening before each read, and
 * publishTasksRead publishes only what was found.
 */
#include "app/TaskStoreOpening.h"

#include "app/AppServices.h"
#include "app/BackupActions.h"
#include "app/DataFileWait.h"
#include "app/PublishedState.h"
#include "app/UserMessage.h"
#include "core/store/LocalStoreError.h"
#include "core/store/TaskStore.h"
#include "core/support/JsonReader.h"

namespace kestrelane {

namespace {

constexpr const char* recoveryPrefix =
    "Your Kestrelane data could not be opened. The original file was left untouched: ";

} // namespace

std::optional<std::string> openTaskStore(AppServices& services,
                                         const std::exception_ptr& migrationFailure) {
    std::string description;
    try {
        if (migrationFailure) {
            // Rethrown here so a migration failure reaches the same catch clauses as a failure of
            // open().
            std::rethrow_exception(migrationFailure);
        }
        services.taskStore->open();
        services.dataFileWait->setOpeningOwed(false);
        return std::nullopt;
    } catch (const LocalStoreError& error) {
        if (error.kind() == LocalStoreError::Kind::lockBusy) {
            // A busy lock is not reported: the opening stays owed and readTasks tries it again on
            // its next call.
            services.dataFileWait->setOpeningOwed(true);
            return std::nullopt;
        }
        description = userMessageOf(error);
    } catch (const json::ReadError& error) {
        // The migration found no document to read: the reader's words, and
        // with them the file and the way back.
        description = asSentence(error.message()) + " " +
                      unreadableFileNextStep(services.taskStore->store().url());
    } catch (const std::exception& error) {
        description = userMessageOf(error);
    }
    // Every other failure clears the owed flag, so readTasks stops retrying, and records the
    // file's identity with the message in unopenedStateFile.
    services.dataFileWait->setOpeningOwed(false);
    std::string problem = recoveryPrefix + description;
    services.unopenedStateFile = AppServices::UnopenedStateFile{
        BackupActions::identityOf(services.taskStore->store().url()), problem};
    return problem;
}

TasksRead readTasks(AppServices& services) {
    TasksRead read;
    if (services.dataFileWait->openingOwed()) {
        std::exception_ptr failure;
        try {
            services.taskStore->store().migrateToCurrentSchema();
        } catch (...) {
            failure = std::current_exception();
        }
        read.openProblem = openTaskStore(services, failure);
        // Still owed means the lock stayed busy: the read returns with no snapshot and no open
        // problem.
        if (services.dataFileWait->openingOwed()) {
            return read;
        }
    }
    std::exception_ptr failure;
    read.snapshot = services.taskStore->snapshot(failure);
    read.problem =
        services.dataFileProblems.find(failure, services.taskStore->store(), *read.snapshot->state);
    return read;
}

void publishTasksRead(PublishedState& state, TasksRead tasks) {
    // Without a snapshot the published tasks and data file problem stay as they were.
    if (tasks.snapshot) {
        state.setTaskSnapshot(std::move(*tasks.snapshot));
        state.setDataFileProblem(std::move(tasks.problem));
    }
    if (tasks.openProblem) {
        state.setEditorError(std::move(tasks.openProblem));
    }
}

} // namespace kestrelane
