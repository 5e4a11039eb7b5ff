#include "sync/UserDefaultsCloudCursorStore.h"

#include "core/support/Error.h"

namespace kestrelane {

UserDefaultsCloudCursorStore::UserDefaultsCloudCursorStore(KeyValueFile& defaults, std::string key)
    : defaults_(defaults), key_(std::move(key)) {}

std::optional<std::string> UserDefaultsCloudCursorStore::load() {
    try {
        return defaults_.data(key_);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

void UserDefaultsCloudCursorStore::save(const std::optional<std::string>& cursor) {
    try {
        defaults_.setData(key_, cursor);
    } catch (const SystemError&) {
        // Saving cannot fail for the transport; the stored cursor stays as it was.
    }
}

} // namespace kestrelane
