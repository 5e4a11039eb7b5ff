#pragma once

#include "core/model/LocalDay.h"
#include "core/model/PersistedState.h"
#include "core/store/DataBackupError.h"
#include "core/store/LocalStore.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <cstdint>
#include <filesystem>
#include <functional>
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
    // left in it is swept.
    // Throws DataBackupError, json::ReadError, LocalStoreError or SystemError;
    // std::invalid_argument when `calendar` cannot place `now`.
    std::filesystem::path createDailyBackup(Instant now, const Calendar& calendar,
                                            TodaysBackup existing = TodaysBackup::keep) const;

    // Copies the checked current state file to `destination` (0600),
    // replacing a file there and creating its folder when missing.
    void exportBackup(const std::filesystem::path& destination) const;

    // Changes a restored document before it is saved.
    using RestoreAdjustment = std::function<void(PersistedState&)>;

    // Checks `source` and saves its document as the current data, in the
    // store's form and adding no audit event; returns it. It is saved as a
    // new revision, one above the highest the current file has had (see
    // highestRevisionSoFar) and above `seen` (a revision the caller read of
    // the file, which a file gone or spoilt since no longer shows), so that
    // no revision ever names two documents; with no earlier revision known,
    // it keeps its own. A revision that cannot be raised refuses the restore
    // (TaskStoreError::revisionExhausted). The revision is read, `adjust`
    // (when given) applied and the document saved under the state file's
    // lock, so a concurrent transaction can neither be lost under the restore
    // nor undo it.
    PersistedState restoreBackup(const std::filesystem::path& source,
                                 const RestoreAdjustment& adjust = {},
                                 std::optional<std::int64_t> seen = std::nullopt) const;

    // Saves a new, empty document in place of a state file that is missing or
    // cannot be read, as restoreBackup() saves a backup's (its revision above
    // any known, `adjust` applied, under the lock), and returns it. A file that
    // reads again by now (the other program restored it) is left as it is:
    // none. A data folder not the user's alone is refused.
    std::optional<PersistedState>
    startAfresh(const RestoreAdjustment& adjust = {},
                std::optional<std::int64_t> seen = std::nullopt) const;

private:
    // Under the lock: `document` as the next revision, adjusted and saved.
    void saveAsNewRevision(PersistedState& document, const RestoreAdjustment& adjust,
                           std::optional<std::int64_t> seen) const;

    LocalStore store_;
    std::filesystem::path dailyBackupDirectory_;
};

} // namespace kestrelane
