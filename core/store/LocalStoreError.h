#pragma once

#include "core/support/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelane {

enum class LocalStoreErrorKind { unsupportedSchema, unreadable, lockFailed, lockBusy, tooLarge };

// The local store's failures, passed on unchanged by the layers above it.
class LocalStoreError : public KindedError<LocalStoreErrorKind, ErrorCategory::localStore> {
public:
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

    // A save refused because the file would be larger than the programs
    // read; nothing was changed. `description`: the writer's own text, which
    // names the file and the limit.
    static LocalStoreError tooLarge(std::string description) {
        return {Kind::tooLarge, 0, description, description};
    }

    // Another program held the lock for longer than the caller waits (see
    // LockWait), or the caller stopped waiting: nothing was changed.
    static LocalStoreError lockBusy() {
        return {Kind::lockBusy, 0, {}, std::string(lockBusyMessage)};
    }
    static constexpr std::string_view lockBusyMessage =
        "The Kestrelane data file is in use by another Kestrelane program. Try again in a moment.";

    std::int64_t schemaVersion() const { return schemaVersion_; }
    const std::string& description() const { return description_; }

    bool operator==(const LocalStoreError&) const = default;

private:
    LocalStoreError(Kind kind, std::int64_t version, std::string description, std::string message)
        : KindedError(kind, std::move(message)), schemaVersion_(version),
          description_(std::move(description)) {}

    std::int64_t schemaVersion_;
    std::string description_;
};

} // namespace kestrelane
