#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// A secure store of one value; this system holds no implementation of it.
// Failures are the store's own (DeviceIdentityError::keychainStatus carries
// its status codes).
class SecureValueStoring {
public:
    virtual ~SecureValueStoring() = default;

    // The bytes last written; none when nothing was.
    virtual std::optional<std::string> readValue() = 0;
    // Stores the bytes, replacing any earlier value.
    virtual void writeValue(std::string_view bytes) = 0;
};

} // namespace kestrelane
