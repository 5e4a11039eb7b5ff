// The backups of the user's data.

#include "app/BackupActions.h"

#include "app/BlockingActions.h"
#include "app/ModelRuntime.h"
#include "core/blocking/SessionEngine.h"
#include "core/store/TaskStore.h"
#include "core/support/CheckedMath.h"
#include "core/support/Files.h"

#include <algorithm>

namespace kestrelane {

namespace {

std::string protectedTodayText(const std::filesystem::path& file) {
    return "Protected today \u00b7 " + file.filename().string();
}

} // namespace

BackupActions::BackupActions(ModelRuntime& runtime) : runtime_(runtime), state_(runtime.state()) {}

std::optional<FileIdentity> BackupActions::identityOf(const std::filesystem::path& path) {
    try {
        return fileIdentity(path);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

bool BackupActions::hasData(AppServices& services) {
    // A link counts even when it leads nowhere: the copy then says why it
    // cannot be read, rather than "nothing to back up yet".
    std::error_code error;
    const auto status = std::filesystem::symlink_status(services.taskStore->store().url(), error);
    return status.type() != std::filesystem::file_type::not_found;
}

namespace {

// Core thread: how a read of the state file fails as the store reads it
// (naming the file and the way back); a success when it reads.
Outcome<std::filesystem::path> readOfStateFile(AppServices& services) {
    return capture([&] {
        services.taskStore->store().loadShared();
        return std::filesystem::path();
    });
}

} // namespace

std::optional<Outcome<std::filesystem::path>> BackupActions::dailyBackup(AppServices& services,
                                                                         Instant now) {
    if (!hasData(services)) {
        // A file gone beside its state backups is a loss to report, not
        // nothing to back up yet.
        auto read = readOfStateFile(services);
        if (read.succeeded()) {
            return std::nullopt;
        }
        return read;
    }
    const std::filesystem::path& file = services.taskStore->store().url();
    auto backup =
        capture([&] { return services.backups.createDailyBackup(now, services.calendar); });
    if (backup.succeeded()) {
        return backup;
    }
    const auto& unopened = services.unopenedStateFile;
    if (unopened && unopened->identity == identityOf(file)) {
        backup.error = unopened->problem;
    } else if (auto read = readOfStateFile(services); !read.succeeded()) {
        // The backup's check of a file the store cannot read says it in the
        // reader's words alone; the store's names the file and the way back.
        backup.error = std::move(read.error);
    }
    return backup;
}

void BackupActions::receiveDailyBackup(std::optional<Outcome<std::filesystem::path>> backup) {
    dailyBackupOwed_ = !backup;
    if (!backup) {
        state_.setBackupStatus(nothingToBackUpText);
        return;
    }
    if (backup->succeeded()) {
        state_.setBackupStatus(protectedTodayText(*backup->value));
    } else {
        state_.setBackupStatus("Backup needs attention");
        state_.setEditorError(std::move(backup->error));
    }
}

QFuture<void> BackupActions::createDailyBackup() {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        state_.setBackupStatus("Backup needs attention");
        return finishedFuture();
    }
    return runtime_.onCore([now](AppServices& s) { return dailyBackup(s, now); },
                           [this](std::optional<Outcome<std::filesystem::path>> backup) {
                               receiveDailyBackup(std::move(backup));
                           });
}

QFuture<void> BackupActions::exportBackup(const std::filesystem::path& destination) {
    runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    return runtime_.onCore(
        [destination](AppServices& s) -> std::optional<Outcome<void>> {
            if (!hasData(s)) {
                return std::nullopt;
            }
            return capture([&] { s.backups.exportBackup(destination); });
        },
        [this, name = destination.filename().string()](std::optional<Outcome<void>> result) {
            if (!result) {
                state_.setBackupStatus(nothingToBackUpText);
            } else if (result->succeeded()) {
                state_.setBackupStatus("Exported \u00b7 " + name);
            } else {
                state_.setEditorError(std::move(result->error));
            }
        });
}

namespace {

// What replacing the data (a restore, a fresh start) gives the pages.
struct Replaced {
    std::optional<std::string> protectionError;
    std::optional<Uuid> firstGroupID;
    TaskStoreSnapshot snapshot;
    std::optional<DataFileProblem> problem;
};

// Core thread: after the state file was replaced with other data, the
// running session and the session engine follow it, and the tasks are read.
Replaced afterReplacingData(AppServices& s, Instant now) {
    // A running session belongs to this computer, not to the file's past:
    // it goes on in the new file, so its block is still removed at its end
    // and a strict one stays locked.
    if (const auto running = s.blockingSessions->activeSession()) {
        s.taskStore->store().updateAtomically(
            [&](PersistedState& state) { state.activeSession = *running; });
    }
    // The session engine takes the new groups and session as it does on
    // recovery; otherwise the next domain edit would write the groups from
    // before over them.
    s.blockingSessions->recover(now);
    std::exception_ptr failure;
    TaskStoreSnapshot snapshot = s.taskStore->snapshot(failure);
    return Replaced{BlockingActions::protectionError(s), BlockingActions::firstGroupID(s),
                    std::move(snapshot), s.dataFileProblems.find(failure, s.taskStore->store())};
}

// Core thread: a new, empty state file in place of one that is missing or
// cannot be read. A file that reads again by now (the other program restored
// it) is left as it is. Its revision is above any known, `lastRead` (the
// last document read) and the latest state backup's, so that no revision
// names two documents.
void writeFreshFile(const LocalStore& store, std::int64_t lastRead) {
    store.withExclusiveLock([&] {
        try {
            store.loadForUpdateShared();
            return;
        } catch (const LocalStoreError& error) {
            if (error.kind() == LocalStoreError::Kind::unprotected) {
                throw;
            }
        }
        PersistedState fresh = PersistedState::initial();
        std::int64_t highest = lastRead;
        if (const auto latest = store.newestReadableStateBackup()) {
            highest = std::max(highest, latest->revision);
        }
        fresh.revision = checkedAdd(highest, 1).value_or(highest);
        store.save(fresh);
    });
}

} // namespace

template <class Job>
QFuture<void> BackupActions::replaceData(Job job, std::optional<std::string> status) {
    return runtime_.onCore([job](AppServices& s) { return capture([&] { return job(s); }); },
                           [this, status](Outcome<Replaced> result) {
                               if (!result.succeeded()) {
                                   state_.setEditorError(std::move(result.error));
                                   return;
                               }
                               // The session engine read the new file too: what
                               // it failed on before is history.
                               state_.setProtectionError(std::move(result.value->protectionError));
                               state_.setSelectedGroupID(result.value->firstGroupID);
                               state_.setTaskSnapshot(std::move(result.value->snapshot));
                               state_.setDataFileProblem(std::move(result.value->problem));
                               if (status) {
                                   state_.setBackupStatus(*status);
                               }
                           });
}

QFuture<void> BackupActions::restoreBackup(const std::filesystem::path& source) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseRestoreWithoutStorage()) {
        return finishedFuture();
    }
    return replaceData(
        [source, now](AppServices& s) {
            s.backups.restoreBackup(source);
            return afterReplacingData(s, now);
        },
        "Restored \u00b7 " + source.filename().string());
}

QFuture<void> BackupActions::restoreLatestStateBackup() {
    const auto& problem = state_.dataFileProblem();
    if (!problem || !problem->latestStateBackup) {
        return finishedFuture();
    }
    return restoreBackup(problem->latestStateBackup->file);
}

QFuture<void> BackupActions::startAfresh() {
    const Instant now = runtime_.advanceClock();
    if (!state_.dataFileProblem() || runtime_.refuseRestoreWithoutStorage()) {
        return finishedFuture();
    }
    return replaceData(
        [now](AppServices& s) {
            writeFreshFile(s.taskStore->store(), s.taskStore->snapshot().revision);
            return afterReplacingData(s, now);
        },
        std::nullopt);
}

} // namespace kestrelane
