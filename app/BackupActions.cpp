// The backups of the user's data.

#include "app/BackupActions.h"

#include "app/BlockingActions.h"
#include "app/ModelRuntime.h"
#include "app/Outcome.h"
#include "app/TaskActions.h"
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

std::optional<Outcome<std::filesystem::path>>
BackupActions::dailyBackup(AppServices& services, Instant now,
                           DataBackupManager::TodaysBackup existing) {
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
    auto backup = capture(
        [&] { return services.backups.createDailyBackup(now, services.calendar, existing); });
    if (backup.succeeded()) {
        return backup;
    }
    const auto& unopened = services.unopenedStateFile;
    if (unopened && unopened->identity == identityOf(file)) {
        backup.error() = unopened->problem;
    } else if (auto read = readOfStateFile(services); !read.succeeded()) {
        // The backup's check of a file the store cannot read says it in the
        // reader's words alone; the store's names the file and the way back.
        backup.error() = std::move(read.error());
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
    publish(std::move(status));
}

void BackupActions::publish(BackupStatus status) {
    // The day's backup and the last export or restore are told side by side.
    status.lastTransfer = state_.backupStatus().lastTransfer;
    state_.setBackupStatus(std::move(status));
}

void BackupActions::showTransfer(std::string line) {
    BackupStatus status = state_.backupStatus();
    status.lastTransfer = std::move(line);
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
    publish(BackupStatus::of(*shown_, *today, shortTime_));
}

void BackupActions::followDay(Instant now) {
    const auto today = dayOf(now);
    if (shown_ && today && today != shownOn_) {
        shownOn_ = today;
        publish(BackupStatus::of(*shown_, *today, shortTime_));
    }
}

QFuture<void> BackupActions::createDailyBackup() {
    return runtime_.act(
        ActionNeeds::data,
        [this](ActionStart start) {
            return runtime_.onCore(
                [now = start.now](AppServices& s) {
                    return dailyBackup(s, now, DataBackupManager::TodaysBackup::replace);
                },
                [this, now = start.now](std::optional<Outcome<std::filesystem::path>> backup) {
                    receiveDailyBackup(now, std::move(backup), true);
                });
        },
        [this] { show(BackupStatus::failed()); });
}

QFuture<void> BackupActions::exportBackup(const std::filesystem::path& destination) {
    return runtime_.act(ActionNeeds::data, [this, destination](ActionStart) {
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
                    showTransfer(BackupStatus::exported(file));
                } else {
                    state_.setEditorError(std::move(result->error()));
                }
            });
    });
}

namespace {

// What replacing the data (a restore, a fresh start) gives the pages.
struct Replaced {
    std::optional<std::string> protectionError;
    std::optional<Uuid> firstGroupID;
    TaskStoreSnapshot snapshot;
    std::optional<DataFileProblem> problem;
    std::optional<std::string> reminderWarning;
};

// Core thread: the session this program runs, which a restore keeps where
// the state file can no longer say which one is in force.
std::optional<BlockSession> runningSession(AppServices& s) {
    return s.blockingSessions->activeSession();
}

// Core thread: the revision last read of the state file, which a file gone
// or spoilt since no longer shows: the data that replaces it goes above it.
// None before anything was saved.
std::optional<std::int64_t> lastRead(AppServices& s) {
    const std::int64_t revision = s.taskStore->snapshot().revision;
    return revision > 0 ? std::optional(revision) : std::nullopt;
}

// Core thread: after the state file was replaced with other data, the
// session engine follows it, and the tasks are read.
Replaced afterReplacingData(AppServices& s, Instant now) {
    // The session engine takes the new groups and session as it does on
    // recovery; otherwise the next domain edit would write the groups from
    // before over them.
    s.blockingSessions->recover(now);
    std::exception_ptr failure;
    TaskStoreSnapshot snapshot = s.taskStore->snapshot(failure);
    auto problem = s.dataFileProblems.find(failure, s.taskStore->store(), *snapshot.state);
    // The reminders follow the tasks brought back, and those gone lose theirs.
    auto reminders = TaskActions::scheduleStoredReminders(s, snapshot, bool(failure), now);
    return Replaced{BlockingActions::protectionError(s), BlockingActions::firstGroupID(s),
                    std::move(snapshot), std::move(problem), std::move(reminders)};
}

} // namespace

template <class Job>
QFuture<void> BackupActions::replaceData(Job job, std::optional<std::string> transfer) {
    return runtime_.act(ActionNeeds::wayBack, [this, job, transfer](ActionStart start) {
        return runtime_.onCore(
            [job, now = start.now](AppServices& s) {
                return capture([&] {
                    job(s);
                    return afterReplacingData(s, now);
                });
            },
            [this, transfer](Outcome<Replaced> result) {
                if (!result.succeeded()) {
                    state_.setEditorError(std::move(result.error()));
                    return;
                }
                // The session engine read the new file too: what it failed on
                // before is history.
                state_.setProtectionError(std::move(result.value().protectionError));
                state_.setSelectedGroupID(result.value().firstGroupID);
                state_.setTaskSnapshot(std::move(result.value().snapshot));
                state_.setDataFileProblem(std::move(result.value().problem));
                if (result.value().reminderWarning) {
                    state_.setReminderWarning(std::move(result.value().reminderWarning));
                }
                if (transfer) {
                    showTransfer(*transfer);
                }
            });
    });
}

QFuture<void> BackupActions::restoreBackup(const std::filesystem::path& source) {
    return replaceData(
        [source](AppServices& s) {
            s.backups.restoreBackup(source, runningSession(s), lastRead(s));
        },
        BackupStatus::restored(source));
}

QFuture<void> BackupActions::restoreLatestStateBackup() {
    const auto& problem = state_.dataFileProblem();
    if (!problem || !problem->latestStateBackup) {
        return finishedFuture();
    }
    return restoreBackup(problem->latestStateBackup->file);
}

QFuture<void> BackupActions::saveShownData() {
    const auto& problem = state_.dataFileProblem();
    if (!problem || !problem->shownData || !problem->offersWayBack()) {
        return finishedFuture();
    }
    return replaceData(
        [](AppServices& s) {
            std::exception_ptr failure;
            const TaskStoreSnapshot shown = s.taskStore->snapshot(failure);
            // A file that reads again by now is the data to go on with.
            if (failure && shown.state->holdsData()) {
                s.backups.replaceLostFile(*shown.state, runningSession(s), shown.revision);
            }
        },
        std::nullopt);
}

QFuture<void> BackupActions::startAfresh() {
    if (!state_.dataFileProblem()) {
        return finishedFuture();
    }
    return replaceData(
        [](AppServices& s) { s.backups.startAfresh(runningSession(s), lastRead(s)); },
        std::nullopt);
}

} // namespace kestrelane
