// The backups of the user's data.

#include "app/BackupActions.h"

#include "app/BlockingActions.h"
#include "app/ModelRuntime.h"
#include "app/Outcome.h"
#include "core/blocking/SessionEngine.h"
#include "core/store/TaskStore.h"
#include "core/support/Files.h"

namespace kestrelane {

BackupActions::BackupActions(ModelRuntime& runtime)
    : runtime_(runtime), state_(runtime.state()),
      shortTime_(DateFormatter::shortTime(runtime.calendar())) {}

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

std::optional<Outcome<std::filesystem::path>>
BackupActions::dailyBackup(AppServices& services, Instant now,
                           DataBackupManager::TodaysBackup existing) {
    if (!hasData(services)) {
        return std::nullopt;
    }
    const std::filesystem::path& file = services.taskStore->store().url();
    auto backup = capture(
        [&] { return services.backups.createDailyBackup(now, services.calendar, existing); });
    const auto& unopened = services.unopenedStateFile;
    if (!backup.succeeded() && unopened && unopened->identity == identityOf(file)) {
        backup.error() = unopened->problem;
    }
    return backup;
}

std::optional<LocalDay> BackupActions::dayOf(Instant instant) const {
    return LocalDay::containing(instant, runtime_.calendar());
}

bool BackupActions::dailyBackupDue(Instant now) const {
    const auto today = dayOf(now);
    return today && (dailyBackupOwed_ || today != dailyBackupTriedOn_);
}

void BackupActions::show(BackupStatus status) {
    shown_.reset();
    state_.setBackupStatus(std::move(status));
}

void BackupActions::receiveDailyBackup(Instant now,
                                       std::optional<Outcome<std::filesystem::path>> backup,
                                       bool writtenNow) {
    const auto day = dayOf(now);
    dailyBackupOwed_ = !backup;
    dailyBackupTriedOn_ = day;
    if (!backup) {
        show(BackupStatus::nothingToBackUp());
        return;
    }
    const auto today = dayOf(state_.now());
    if (!backup->succeeded()) {
        show(BackupStatus::failed());
        state_.setEditorError(std::move(backup->error()));
        return;
    }
    if (!day || !today) {
        // A clock that the calendar cannot place names no day.
        show(BackupStatus::failed());
        return;
    }
    DailyBackupMade made{.fileName = backup->value().filename().string(),
                         .day = *day,
                         .writtenAt = writtenNow ? std::optional(now) : std::nullopt};
    // The automatic backup keeps the copy it found: one written earlier at a
    // known time still is.
    if (!writtenNow && shown_ && shown_->day == made.day && shown_->fileName == made.fileName) {
        made.writtenAt = shown_->writtenAt;
    }
    shown_ = std::move(made);
    shownOn_ = today;
    state_.setBackupStatus(BackupStatus::of(*shown_, *today, shortTime_));
}

void BackupActions::followDay(Instant now) {
    const auto today = dayOf(now);
    if (shown_ && today && today != shownOn_) {
        shownOn_ = today;
        state_.setBackupStatus(BackupStatus::of(*shown_, *today, shortTime_));
    }
}

QFuture<void> BackupActions::createDailyBackup() {
    const Instant now = runtime_.advanceClock();
    if (runtime_.refuseWithoutStorage()) {
        show(BackupStatus::failed());
        return finishedFuture();
    }
    return runtime_.onCore(
        [now](AppServices& s) {
            return dailyBackup(s, now, DataBackupManager::TodaysBackup::replace);
        },
        [this, now](std::optional<Outcome<std::filesystem::path>> backup) {
            receiveDailyBackup(now, std::move(backup), true);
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
        [this, file = destination](std::optional<Outcome<void>> result) {
            if (!result) {
                show(BackupStatus::nothingToBackUp());
            } else if (result->succeeded()) {
                show(BackupStatus::exported(file));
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
                // A running session belongs to this computer, not to the file's
                // past: it goes on in the restored file, so its block is still
                // removed at its end and a strict one stays locked.
                s.backups.restoreBackup(source, [&](PersistedState& state) {
                    if (const auto running = s.blockingSessions->activeSession()) {
                        state.activeSession = *running;
                    }
                });
                // The session engine takes the restored groups and session as it
                // does on recovery; otherwise the next domain edit would write
                // the groups from before the restore over the restored ones.
                s.blockingSessions->recover(now);
                auto groupID = BlockingActions::firstGroupID(s);
                return Restored{groupID, s.taskStore->snapshot()};
            });
        },
        [this, source](Outcome<Restored> result) {
            if (!result.succeeded()) {
                state_.setEditorError(std::move(result.error()));
                return;
            }
            state_.setSelectedGroupID(result.value().firstGroupID);
            state_.setTaskSnapshot(std::move(result.value().snapshot));
            show(BackupStatus::restored(source));
        });
}

} // namespace kestrelane
