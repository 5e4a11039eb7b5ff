#pragma once

#include "sync/SecureValueStoring.h"

#include <string>

namespace kestrelane {

// This device's sync identifier, created once and kept in a secure store.
// No lock: two first calls that overlap on an empty store may both create an
// identifier, and the one written last is what later calls return.
class DeviceIdentityProvider {
public:
    // `store` must outlive the provider.
    explicit DeviceIdentityProvider(SecureValueStoring& store) : store_(&store) {}

    // The stored identifier exactly as stored; with nothing stored, a new
    // random UUID in lower case, written first. A stored value that is not the
    // 36-character UUID text (in UTF-8, nothing around it) fails with
    // DeviceIdentityError::corruptIdentity and is left as it is; the store's
    // own failures pass on unchanged.
    std::string loadOrCreate() const;

private:
    SecureValueStoring* store_;
};

} // namespace kestrelane
