#pragma once

#include "core/support/Error.h"

#include <cstdint>
#include <optional>

namespace kestrelane {

enum class SyncModelErrorKind { unsupportedSchemaVersion, corruptPayload };

// A sync record that cannot be taken in: it carries a schema version other
// than the supported one, or its bytes are not a readable record. Never shown
// to the user (the transport reflects it in its pairing state); the message is
// for logs only.
class SyncModelError : public KindedError<SyncModelErrorKind, ErrorCategory::syncModel> {
public:
    static SyncModelError unsupportedSchemaVersion(std::int64_t version);
    static SyncModelError corruptPayload();

    // The version found, for unsupportedSchemaVersion.
    std::optional<std::int64_t> version() const;

    bool operator==(const SyncModelError&) const = default;

private:
    SyncModelError(SyncModelErrorKind kind, std::int64_t version, std::string message)
        : KindedError(kind, std::move(message)), version_(version) {}

    std::int64_t version_;
};

} // namespace kestrelane
