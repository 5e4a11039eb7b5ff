#pragma once

#include "sync/CloudCursorStoring.h"
#include "sync/KeyValueFile.h"

#include <string>
#include <string_view>

namespace kestrelane {

// Keeps the change cursor under one key of the defaults store (a key-value
// file in the data folder). Operations are serialised by the store.
class UserDefaultsCloudCursorStore : public CloudCursorStoring {
public:
    static constexpr std::string_view defaultKey = "cloudkit-change-token.v1";

    // `defaults` must outlive the cursor store.
    explicit UserDefaultsCloudCursorStore(KeyValueFile& defaults,
                                          std::string key = std::string(defaultKey));

    // None when the key holds nothing, holds something that is not bytes, or
    // the store cannot be read.
    std::optional<std::string> load() override;
    // Writes only its own key. A failed write is dropped: the cursor is a
    // position the next fetch can do without (it then asks for all changes).
    void save(const std::optional<std::string>& cursor) override;

private:
    KeyValueFile& defaults_;
    std::string key_;
};

} // namespace kestrelane
