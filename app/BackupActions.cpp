// The backups of the user's data.

#include "app/BackupActions.h"

#include "app/BlockingActions.h"
#include "app/ModelRuntime.h"
#include "app/Outcome.h"
#include "core/blocking/SessionEngine.h"
#include "core/store/TaskStore.h"
#include "core/support/Files.h"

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

std::optional<Outcome<std::filesystem::path>> BackupActions::dailyBackup(AppServices& services,
                                                                         Instant now) {
    if (!hasData(services)) {
        return std::nullopt;
    }
    const std::filesystem::path& file = services.taskStore->store().url();
    auto backup =
        capture([&] { return services.backups.createDailyBackup(now, services.calendar); });
    const auto& unopened = services.unopenedStateFile;
    if (!backup.succeeded() && unopened && unopened->identity == identityOf(file)) {
        backup.error() = unopened->problem;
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
        state_.setBackupStatus(protectedTodayText(backup->value()));
    } else {
        state_.setBackupStatus("Backup needs attention");
        state_.setEditorError(std::move(backup->error()));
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
                state_.setEditorError(std::move(result->error()));
            }
        });
}

QFuture<void> BackupActions::restoreBackup(const std::filesystem::path& source) {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        return finishedFuture();
    }
    struct Restored {
        std::optional<Uuid> firstGroupID;
        TaskStoreSnapshot snapshot;
    };
    return runtime_.onCore(
        [source, now](AppServices& s) {
            return capture([&] {
                s.backups.restoreBackup(source);
                // A running session belongs to this computer, not to the file's
                // past: it goes on in the restored file, so its block is still
                // removed at its end and a strict one stays locked.
                if (const auto running = s.blockingSessions->activeSession()) {
                    s.taskStore->store().updateAtomically(
                        [&](PersistedState& state) { state.activeSession = *running; });
                }
                // The session engine takes the restored groups and session as it
                // does on recovery; otherwise the next domain edit would write
                // the groups from before the restore over the restored ones.
                s.blockingSessions->recover(now);
                auto groupID = BlockingActions::firstGroupID(s);
                return Restored{groupID, s.taskStore->snapshot()};
            });
        },
        [this, name = source.filename().string()](Outcome<Restored> result) {
            if (!result.succeeded()) {
                state_.setEditorError(std::move(result.error()));
                return;
            }
            state_.setSelectedGroupID(result.value().firstGroupID);
            state_.setTaskSnapshot(std::move(result.value().snapshot));
            state_.setBackupStatus("Restored \u00b7 " + name);
        });
}

} // namespace kestrelane
