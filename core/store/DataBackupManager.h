#pragma once

#include "core/model/LocalDay.h"
#include "core/model/PersistedState.h"
#include "core/store/DataBackupError.h"
#include "core/store/LocalStore.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// The user-facing backups of the state file: at most one daily backup per
// calendar day, an export to a chosen file, and the restore of such a file.
// Backups are exact byte copies of a state file that was checked first: schema
// version exactly 2, and a full load with every task valid.
class DataBackupManager {
public:
    // The name offered when the user exports a backup.
    static constexpr std::string_view defaultExportFileName = "Kestrelane Backup.json";

    // Touches nothing on disk.
    DataBackupManager(LocalStore store, std::filesystem::path dailyBackupDirectory)
        : store_(std::move(store)), dailyBackupDirectory_(std::move(dailyBackupDirectory)) {}

    const LocalStore& store() const { return store_; }
    const std::filesystem::path& dailyBackupDirectory() const { return dailyBackupDirectory_; }

    // "Kestrelane-2026-03-03.json" for 3 March 2026.
    static std::string dailyBackupFileName(const LocalDay& day);

    // What a backup of the day does with one made earlier that day.
    enum class TodaysBackup {
        keep,    // the day's automatic backup: made once a day
        replace, // a backup the user asks for: the current data, now
    };

    // Makes the day's backup of the current state file and returns its
    // location. An existing one is left untouched, and the state file not
    // read for it; with `replace` it is replaced whole, atomically (every
    // earlier version of the data is in "State Backups" anyway). The current
    // file is checked before it is copied: the file as the store read and
    // checked it (LocalStore::checkedFile) needs no second reading. The
    // folder (0700) and its backups (0600) are private; what a killed writer
    // left in it is swept. A folder that is not the user's alone, or that
    // lies in one another account may change, is refused first
    // (checkDailyBackupFolder), so that no backup another account planted is
    // taken for the day's.
    // Throws DataBackupError, json::ReadError, LocalStoreError or SystemError;
    // std::invalid_argument when `calendar` cannot place `now`.
    std::filesystem::path createDailyBackup(Instant now, const Calendar& calendar,
                                            TodaysBackup existing = TodaysBackup::keep) const;

    // Copies the checked current state file to `destination` (0600),
    // replacing a file there and creating its folder when missing.
    void exportBackup(const std::filesystem::path& destination) const;

    // Checks `source` and saves its document as the current data, in the
    // store's form and adding no audit event; returns it. It is saved as a
    // new revision, one above the highest the current file has had (see
    // highestRevisionSoFar) and above `seen` (a revision the caller read of
    // the file, which a file gone or spoilt since no longer shows), so that
    // no revision ever names two documents; with no earlier revision known,
    // it keeps its own. A revision that cannot be raised refuses the restore
    // (TaskStoreError::revisionExhausted).
    //
    // A restore never starts, revives or ends a blocking session: the saved
    // document holds the session in force, whatever the backup holds. That
    // is the current file's session, or, where the current file cannot say
    // (it is missing or cannot be read), `running`: the session the caller
    // runs, none when none runs. The revision and the session are read and
    // the document saved under the state file's lock, so a concurrent
    // transaction can neither be lost under the restore nor undo it.
    PersistedState restoreBackup(const std::filesystem::path& source,
                                 const std::optional<BlockSession>& running = std::nullopt,
                                 std::optional<std::int64_t> seen = std::nullopt) const;

    // Saves `document` in place of a state file that is missing or cannot be
    // read, as restoreBackup() saves a backup's (its revision above any known,
    // the session in force kept, under the lock), and returns it as saved: the
    // data last read of the file, which a window still shows, or an empty
    // list (startAfresh). A file that reads again by now (the other program
    // restored it) is left as it is: none. A data folder not the user's alone
    // is refused.
    std::optional<PersistedState>
    replaceLostFile(PersistedState document,
                    const std::optional<BlockSession>& running = std::nullopt,
                    std::optional<std::int64_t> seen = std::nullopt) const;
    // replaceLostFile() with a new, empty document.
    std::optional<PersistedState>
    startAfresh(const std::optional<BlockSession>& running = std::nullopt,
                std::optional<std::int64_t> seen = std::nullopt) const {
        return replaceLostFile(PersistedState::initial(), running, seen);
    }

private:
    // Under the lock: `document` as the next revision, with the session in
    // force, saved.
    void saveAsNewRevision(PersistedState& document, const std::optional<BlockSession>& running,
                           std::optional<std::int64_t> seen) const;

    LocalStore store_;
    std::filesystem::path dailyBackupDirectory_;
};

} // namespace kestrelane
