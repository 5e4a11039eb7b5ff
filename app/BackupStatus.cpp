#include "app/BackupStatus.h"

namespace kestrelane {

namespace {

// The separator of a status and the file it names.
constexpr const char* dot = " \u00b7 ";

} // namespace

BackupStatus BackupStatus::preparing() {
    return {"Preparing backup\u2026"};
}

BackupStatus BackupStatus::nothingToBackUp() {
    return {"Nothing to back up yet"};
}

BackupStatus BackupStatus::failed() {
    return {"Backup needs attention", Level::needsAttention};
}

std::string BackupStatus::exported(const std::filesystem::path& file) {
    return "Exported" + (dot + file.filename().string());
}

std::string BackupStatus::restored(const std::filesystem::path& file) {
    return "Restored" + (dot + file.filename().string());
}

BackupStatus BackupStatus::of(const DailyBackupMade& backup, const LocalDay& today,
                              const DateFormatter& shortTime) {
    if (backup.day != today) {
        // The day passed (or the clock went back) before today's was made.
        return {"No backup yet today" + (dot + ("last: " + backup.fileName)),
                Level::needsAttention};
    }
    if (backup.writtenAt) {
        if (const auto time = shortTime.format(*backup.writtenAt)) {
            return {"Backed up today at " + *time + dot + backup.fileName};
        }
    }
    return {"Protected today" + (dot + backup.fileName)};
}

} // namespace kestrelane
