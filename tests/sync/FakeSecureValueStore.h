/*
 * Test double for SecureValueStoring that holds one optional value. Setting readFailure or
 * writeFailure makes every read or write throw that error until it is cleared.
 */
#pragma once

#include "sync/DeviceIdentityError.h"
#include "sync/SecureValueStoring.h"

#include <optional>
#include <string>

namespace kestrelane::testing {

// One value in memory, with failures of the store injectable.
class FakeSecureValueStore : public SecureValueStoring {
public:
    std::optional<std::string> readValue() override {
        if (readFailure) {
            throw *readFailure;
        }
        return value;
    }
    void writeValue(std::string_view bytes) override {
        // A failing write neither counts nor changes value.
        if (writeFailure) {
            throw *writeFailure;
        }
        ++writes;
        value = std::string(bytes);
    }

    std::optional<std::string> value;
    int writes = 0;
    std::optional<DeviceIdentityError> readFailure;
    std::optional<DeviceIdentityError> writeFailure;
};

} // namespace kestrelane::testing
