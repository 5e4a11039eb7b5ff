#pragma once

#include "core/support/Error.h"

#include <cstdint>

namespace kestrelane {

enum class DeviceIdentityErrorKind { keychainStatus, corruptIdentity };

// A failure to find this device's sync identity: the secure store's status
// code, or a stored value that is not an identifier. Never shown to the user;
// the message is for logs only.
class DeviceIdentityError
    : public KindedError<DeviceIdentityErrorKind, ErrorCategory::deviceIdentity> {
public:
    static DeviceIdentityError keychainStatus(std::int32_t status);
    static DeviceIdentityError corruptIdentity();

    // The store's status code, for keychainStatus; 0 otherwise.
    std::int32_t status() const { return status_; }

    bool operator==(const DeviceIdentityError&) const = default;

private:
    DeviceIdentityError(DeviceIdentityErrorKind kind, std::int32_t status, std::string message)
        : KindedError(kind, std::move(message)), status_(status) {}

    std::int32_t status_;
};

} // namespace kestrelane
