#pragma once

#include "support/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelane {

// The local store's failures, passed on unchanged by the layers above it.
class LocalStoreError : public Error {
public:
    enum class Kind { unsupportedSchema, unreadable, lockFailed, lockBusy };

    static LocalStoreError unsupportedSchema(std::int64_t version) {
        return {Kind::unsupportedSchema,
                version,
                {},
                "This data was created by unsupported schema version " + std::to_string(version) +
                    "."};
    }
    // `description`: the underlying error's own text.
    static LocalStoreError unreadable(std::string description) {
        return {Kind::unreadable, 0, description,
                "Kestrelane data could not be read: " + description};
    }
    // `description`: the system's text for the error number.
    static LocalStoreError lockFailed(std::string description) {
        return {Kind::lockFailed, 0, description,
                "Kestrelane data could not be locked: " + description};
    }

    // Another program held the lock for longer than the caller waits (see
    // LockWait), or the caller stopped waiting: nothing was changed.
    static LocalStoreError lockBusy() {
        return {Kind::lockBusy, 0, {}, std::string(lockBusyMessage)};
    }
    static constexpr std::string_view lockBusyMessage =
        "The Kestrelane data file is in use by another Kestrelane program. Try again in a moment.";

    Kind kind() const { return kind_; }
    std::int64_t schemaVersion() const { return schemaVersion_; }
    const std::string& description() const { return description_; }

    bool operator==(const LocalStoreError& other) const {
        return kind_ == other.kind_ && schemaVersion_ == other.schemaVersion_ &&
               description_ == other.description_;
    }

private:
    LocalStoreError(Kind kind, std::int64_t version, std::string description, std::string message)
        : Error(std::move(message)), kind_(kind), schemaVersion_(version),
          description_(std::move(description)) {}

    Kind kind_;
    std::int64_t schemaVersion_;
    std::string description_;
};

} // namespace kestrelane
