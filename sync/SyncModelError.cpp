#include "sync/SyncModelError.h"

#include <string>

namespace kestrelane {

SyncModelError SyncModelError::unsupportedSchemaVersion(std::int64_t version) {
    return SyncModelError(SyncModelErrorKind::unsupportedSchemaVersion, version,
                          "The sync record uses schema version " + std::to_string(version) +
                              ", which this version does not read.");
}

SyncModelError SyncModelError::corruptPayload() {
    return SyncModelError(SyncModelErrorKind::corruptPayload, 0,
                          "The sync record could not be read.");
}

std::optional<std::int64_t> SyncModelError::version() const {
    if (kind() == SyncModelErrorKind::unsupportedSchemaVersion) {
        return version_;
    }
    return std::nullopt;
}

} // namespace kestrelane
