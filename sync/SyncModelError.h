#pragma once

#include "support/Error.h"

#include <cstdint>
#include <optional>

namespace kestrelane {

enum class SyncModelErrorKind { unsupportedSchemaVersion, corruptPayload };

// A sync record that cannot be taken in: it carries a schema version other
// than the supported one, or its bytes are not a readable record. Never shown
// to the user (the transport reflects it in its pairing state); the message is
// for logs only.
class SyncModelError : public Error {
public:
    static SyncModelError unsupportedSchemaVersion(std::int64_t version);
    static SyncModelError corruptPayload();

    SyncModelErrorKind kind() const { return kind_; }
    // The version found, for unsupportedSchemaVersion.
    std::optional<std::int64_t> version() const;

    bool operator==(const SyncModelError& other) const {
        return kind_ == other.kind_ && version_ == other.version_;
    }

private:
    SyncModelError(SyncModelErrorKind kind, std::int64_t version, std::string message)
        : Error(std::move(message)), kind_(kind), version_(version) {}

    SyncModelErrorKind kind_;
    std::int64_t version_;
};

} // namespace kestrelane
