#pragma once

#include "support/Error.h"

#include <cstdint>
#include <string>

namespace kestrelane {

// A backup (or the current file to be backed up) whose schema version is not
// the one this system writes; newer versions are refused like older ones.
class DataBackupError : public Error {
public:
    enum class Kind { legacySchema };

    static DataBackupError legacySchema(std::int64_t version) {
        return DataBackupError(Kind::legacySchema, version,
                               "This backup uses legacy schema " + std::to_string(version) +
                                   " and cannot safely restore task history.");
    }

    Kind kind() const { return kind_; }
    std::int64_t schemaVersion() const { return schemaVersion_; }

    bool operator==(const DataBackupError& other) const {
        return kind_ == other.kind_ && schemaVersion_ == other.schemaVersion_;
    }

private:
    DataBackupError(Kind kind, std::int64_t version, std::string message)
        : Error(std::move(message)), kind_(kind), schemaVersion_(version) {}

    Kind kind_;
    std::int64_t schemaVersion_;
};

} // namespace kestrelane
