#pragma once

#include "app/BackupStatus.h"
#include "core/model/LocalDay.h"
#include "core/store/DataBackupManager.h"
#include "core/support/DateFormatter.h"

#include <QFuture>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrelane {

class Instant;
class ModelRuntime;
struct FileIdentity;
class PublishedState;
struct AppServices;
template <class T>
class Outcome;

// The backups of the user's data: the day's backup, made by recovery and by
// the first heartbeat of each calendar day, and the backups the user asks
// for ("Back Up Now", an export, a restore). Each action runs through
// ModelRuntime::act (the clock set, refused without the data), then on the
// core thread; none throws: a failure ends in `editorError`.
class BackupActions {
public:
    explicit BackupActions(ModelRuntime& runtime);

    // "Back Up Now": the current data, written over the day's backup made
    // earlier; the status says when.
    QFuture<void> createDailyBackup();
    QFuture<void> exportBackup(const std::filesystem::path& destination);
    QFuture<void> restoreBackup(const std::filesystem::path& source);
    // The ways back while the state file is missing or cannot be read: the
    // data the window still shows (the last read of the file), saved as a
    // new revision; the latest readable state backup, restored as a file
    // is; or a new, empty state file (the file that could not be read is
    // kept in "State Backups"). Nothing happens without such a problem, or,
    // for the first, while the window shows no data of the file.
    QFuture<void> saveShownData();
    QFuture<void> restoreLatestStateBackup();
    QFuture<void> startAfresh();

    // Core thread: the day's backup, or none when there is nothing to back up
    // yet: until the first change is saved there is no state file, and a new
    // user is not greeted by a read error about a file that cannot exist yet
    // (a file gone beside its state backups is no such case: it fails).
    // A backup that fails on the very state file that could not be opened at
    // start tells what start-up told, not what the backup's check of that
    // file found.
    static std::optional<Outcome<std::filesystem::path>>
    dailyBackup(AppServices& services, Instant now,
                DataBackupManager::TodaysBackup existing = DataBackupManager::TodaysBackup::keep);
    // The identity of the file at `path`, or none when it cannot be seen.
    static std::optional<FileIdentity> identityOf(const std::filesystem::path& path);
    // Core thread: whether there is a state file to back up (a file that
    // cannot be looked at counts, so that the copy reports why).
    static bool hasData(AppServices& services);

    // Whether the day of `now` is still to be backed up automatically: no
    // backup of it was tried yet, or the last try found no state file.
    bool dailyBackupDue(Instant now) const;
    // What a try at the day's backup at `now` gave: none leaves it owed and
    // says there is nothing to back up yet; a backup made shows its status,
    // one that failed its alert. `writtenNow`: the try was asked to write the
    // current data (not to keep a copy made earlier that day).
    void receiveDailyBackup(Instant now, std::optional<Outcome<std::filesystem::path>> backup,
                            bool writtenNow = false);
    // The clock moved to `now`: a status that names a day's backup says
    // "Protected today" only while that day lasts.
    void followDay(Instant now);

private:
    // Runs `job`, which replaces the state file's data, on the core thread
    // (a way back: ActionNeeds::wayBack), then publishes the data as it is
    // now (and the line of the restore, `transfer`, when given); a failure
    // ends in the alert.
    template <class Job>
    QFuture<void> replaceData(Job job, std::optional<std::string> transfer);
    std::optional<LocalDay> dayOf(Instant instant) const;
    // A status that names no day's backup.
    void show(BackupStatus status);
    // The day's backup's status, beside the last export or restore.
    void publish(BackupStatus status);
    // The line of an export or restore that was made, beside the day's backup.
    void showTransfer(std::string line);

    ModelRuntime& runtime_;
    PublishedState& state_;
    DateFormatter shortTime_;
    bool dailyBackupOwed_ = false;
    // The last day whose backup was tried.
    std::optional<LocalDay> dailyBackupTriedOn_;
    // The day's backup that the status names, and the day the status was
    // written for.
    std::optional<DailyBackupMade> shown_;
    std::optional<LocalDay> shownOn_;
};

} // namespace kestrelane
