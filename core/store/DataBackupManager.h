#pragma once

#include "core/model/LocalDay.h"
#include "core/model/PersistedState.h"
#include "core/store/DataBackupError.h"
#include "core/store/LocalStore.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <filesystem>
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

    // Makes the day's backup of the current state file unless one exists (an
    // existing one is left untouched) and returns its location. The current
    // file is checked first, also when the day's backup exists already. The
    // folder (0700) and its backups (0600) are private; what a killed writer
    // left in it is swept.
    // Throws DataBackupError, json::ReadError, LocalStoreError or SystemError;
    // std::invalid_argument when `calendar` cannot place `now`.
    std::filesystem::path createDailyBackup(Instant now, const Calendar& calendar) const;

    // Copies the checked current state file to `destination` (0600),
    // replacing a file there and creating its folder when missing.
    void exportBackup(const std::filesystem::path& destination) const;

    // Checks `source` and saves its document as the current data (in the
    // store's form, keeping its own revision, adding no audit event); returns
    // it. The save runs under the state file's lock, so a concurrent
    // transaction can neither be lost under the restore nor undo it.
    PersistedState restoreBackup(const std::filesystem::path& source) const;

private:
    LocalStore store_;
    std::filesystem::path dailyBackupDirectory_;
};

} // namespace kestrelane
