#pragma once

#include "core/support/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

enum class LocalStoreErrorKind {
    unsupportedSchema,
    unreadable,
    lockFailed,
    lockBusy,
    tooLarge,
    missing,
    unprotected,
};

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

    // The state file is gone while "State Backups" (`backups`) holds earlier
    // versions of it, or (no `backups`) after the program read data from it:
    // that is a loss to repair, not a first start, and a new, empty file in
    // its place would bury them or reuse a revision already seen. The
    // description is the file.
    static LocalStoreError missing(const std::filesystem::path& file,
                                   const std::optional<std::filesystem::path>& backups) {
        std::string message = "The Kestrelane data file \"" + file.string() + "\" is missing";
        message +=
            backups ? "; earlier versions of it are kept in \"" + backups->string() + "\"." : ".";
        return {Kind::missing, 0, file.string(), std::move(message)};
    }
    // A part of the data folder is not the user's alone (see
    // checkDataFolder): `message` says which, why that matters and what to do.
    static LocalStoreError unprotected(std::string message) {
        return {Kind::unprotected, 0, {}, std::move(message)};
    }

    std::int64_t schemaVersion() const { return schemaVersion_; }
    const std::string& description() const { return description_; }
    // The state file a read failed on, where the store tells (it does for
    // every read of its file; not for a lock, nor for text handed to decode).
    // It is no part of the error's value: the message stays as it is.
    const std::filesystem::path& file() const { return file_; }
    LocalStoreError inFile(std::filesystem::path file) const {
        LocalStoreError located = *this;
        located.file_ = std::move(file);
        return located;
    }

    // The same case with equal details.
    bool operator==(const LocalStoreError& other) const {
        return KindedError::operator==(other) && schemaVersion_ == other.schemaVersion_ &&
               description_ == other.description_;
    }

private:
    LocalStoreError(Kind kind, std::int64_t version, std::string description, std::string message)
        : KindedError(kind, std::move(message)), schemaVersion_(version),
          description_(std::move(description)) {}

    std::int64_t schemaVersion_;
    std::string description_;
    std::filesystem::path file_;
};

} // namespace kestrelane
