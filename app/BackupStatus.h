#pragma once

#include "core/model/LocalDay.h"
#include "core/support/DateFormatter.h"
#include "core/support/Instant.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrelane {

// The day's backup that the status line names: its file, the day it is the
// backup of, and the time it was written where that is known (a backup the
// user asked for; the automatic one leaves a copy made earlier that day).
struct DailyBackupMade {
    std::string fileName;
    LocalDay day;
    std::optional<Instant> writtenAt;

    bool operator==(const DailyBackupMade&) const = default;
};

// The status of the data-safety page: the line of the day's backup, whether
// it asks for the user's attention (the page then shows a warning, not the
// shield), and what the user's last export or restore did.
struct BackupStatus {
    enum class Level { ok, needsAttention };

    std::string text;
    Level level = Level::ok;
    // "Exported · Kestrelane Backup.json", "Restored · backup.json": the last
    // export or restore of this run, shown under the day's backup (which it
    // does not replace); none before either.
    std::optional<std::string> lastTransfer;

    // Before the first backup of a run.
    static BackupStatus preparing();
    // Until the first change is saved there is no state file to copy, which
    // is no fault.
    static BackupStatus nothingToBackUp();
    // The day's backup failed; the alert says why.
    static BackupStatus failed();
    // The lines of an export and a restore of `file`.
    static std::string exported(const std::filesystem::path& file);
    static std::string restored(const std::filesystem::path& file);
    // `backup` as seen on `today`: "Protected today" only for a backup of
    // today; one of another day says that today has none yet.
    static BackupStatus of(const DailyBackupMade& backup, const LocalDay& today,
                           const DateFormatter& shortTime);

    bool operator==(const BackupStatus&) const = default;
};

} // namespace kestrelane
