/*
 * Reads this device's sync identifier from the secure store and rejects a stored value that is not
 * valid UTF-8 UUID text; when the store is empty, it makes a random lower-case UUID and writes it.
 */
#include "sync/DeviceIdentityProvider.h"

#include "core/support/Text.h"
#include "core/support/Uuid.h"
#include "sync/DeviceIdentityError.h"

namespace kestrelane {

std::string DeviceIdentityProvider::loadOrCreate() const {
    if (const auto stored = store_->readValue()) {
        // Because of the short-circuit, Uuid::parse only ever sees text that passed the UTF-8
        // check.
        if (!isValidUtf8(*stored) || !Uuid::parse(*stored)) {
            throw DeviceIdentityError::corruptIdentity();
        }
        return *stored;
    }
    std::string identifier = Uuid::random().lowerText();
    store_->writeValue(identifier);
    return identifier;
}

} // namespace kestrelane
