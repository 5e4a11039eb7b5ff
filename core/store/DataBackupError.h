#pragma once

#include "core/support/Error.h"

#include <cstdint>
#include <string>

namespace kestrelane {

enum class DataBackupErrorKind { legacySchema, unprotected };

// A backup (or the current file to be backed up) whose schema version is not
// the one this system writes (newer versions are refused like older ones), or
// a daily-backup folder that is not the user's alone.
class DataBackupError : public KindedError<DataBackupErrorKind, ErrorCategory::dataBackup> {
public:
    static DataBackupError legacySchema(std::int64_t version) {
        return DataBackupError(Kind::legacySchema, version,
                               "This backup uses legacy schema " + std::to_string(version) +
                                   " and cannot safely restore task history.");
    }

    // The daily-backup folder, a folder above it or a backup in it is not the
    // user's alone (see checkDailyBackupFolder): `message` says which, why
    // that matters and what to do.
    static DataBackupError unprotected(std::string message) {
        return DataBackupError(Kind::unprotected, 0, std::move(message));
    }

    std::int64_t schemaVersion() const { return schemaVersion_; }

    bool operator==(const DataBackupError&) const = default;

private:
    DataBackupError(Kind kind, std::int64_t version, std::string message)
        : KindedError(kind, std::move(message)), schemaVersion_(version) {}

    std::int64_t schemaVersion_;
};

} // namespace kestrelane
