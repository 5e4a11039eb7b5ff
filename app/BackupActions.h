#pragma once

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
struct Outcome;

// The backups of the user's data: the day's backup, and a backup exported or
// restored by hand. Each action first sets the clock, then runs on the core
// thread; none throws: a failure ends in `editorError`.
class BackupActions {
public:
    // The status until the first change is saved: there is no state file to
    // copy yet, which is no fault (the day's backup, "Back Up Now" and
    // "Export Backup…" all say so, without an alert).
    static constexpr const char* nothingToBackUpText = "Nothing to back up yet";

    explicit BackupActions(ModelRuntime& runtime);

    QFuture<void> createDailyBackup();
    QFuture<void> exportBackup(const std::filesystem::path& destination);
    QFuture<void> restoreBackup(const std::filesystem::path& source);
    // The ways back while the state file is missing or cannot be read: the
    // latest readable state backup, restored as a file is; or a new, empty
    // state file (the file that could not be read is kept in "State
    // Backups"). Nothing happens without such a problem.
    QFuture<void> restoreLatestStateBackup();
    QFuture<void> startAfresh();

    // Core thread: the day's backup, or none when there is nothing to back up
    // yet: until the first change is saved there is no state file, and a new
    // user is not greeted by a read error about a file that cannot exist yet
    // (a file gone beside its state backups is no such case: it fails).
    // A backup that fails on the very state file that could not be opened at
    // start tells what start-up told, not what the backup's check of that
    // file found.
    static std::optional<Outcome<std::filesystem::path>> dailyBackup(AppServices& services,
                                                                     Instant now);
    // The identity of the file at `path`, or none when it cannot be seen.
    static std::optional<FileIdentity> identityOf(const std::filesystem::path& path);
    // Core thread: whether there is a state file to back up (a file that
    // cannot be looked at counts, so that the copy reports why).
    static bool hasData(AppServices& services);

    // Whether the day's backup waits for the state file (there was none when
    // it was last tried).
    bool dailyBackupOwed() const { return dailyBackupOwed_; }
    // What a try at the day's backup gave: none leaves it owed and says
    // there is nothing to back up yet; a backup made shows its status, one
    // that failed its alert.
    void receiveDailyBackup(std::optional<Outcome<std::filesystem::path>> backup);

private:
    // Runs `job`, which replaces the state file's data, on the core thread,
    // then publishes the data as it is now (and `status`, when given); a
    // failure ends in the alert.
    template <class Job>
    QFuture<void> replaceData(Job job, std::optional<std::string> status);

    ModelRuntime& runtime_;
    PublishedState& state_;
    bool dailyBackupOwed_ = false;
};

} // namespace kestrelane
