/*
 * Factories for device identity errors. keychainStatus keeps the secure store's numeric status and
 * names it in the message, for example status 12 gives "The secure store failed with status 12.";
 * corruptIdentity stores status 0 and a fixed message.
 */
#include "sync/DeviceIdentityError.h"

#include <string>

namespace kestrelane {

DeviceIdentityError DeviceIdentityError::keychainStatus(std::int32_t status) {
    return DeviceIdentityError(DeviceIdentityErrorKind::keychainStatus, status,
                               "The secure store failed with status " + std::to_string(status) +
                                   ".");
}

DeviceIdentityError DeviceIdentityError::corruptIdentity() {
    return DeviceIdentityError(DeviceIdentityErrorKind::corruptIdentity, 0,
                               "The stored device identity is not an identifier.");
}

} // namespace kestrelane
