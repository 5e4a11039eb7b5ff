#pragma once

#include "sync/EnforcementAcknowledgement.h"
#include "sync/PairedDevice.h"
#include "sync/SyncedSessionIntent.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

// One fetched batch of remote changes. The cursor's bytes mean something only
// to the record database; they are handed back on the next fetch.
struct PairingChangeBatch {
    std::vector<PairedDevice> devices{};
    std::vector<SyncedSessionIntent> intents{};
    std::vector<EnforcementAcknowledgement> acknowledgements{};
    std::vector<std::string> deletedRecordIDs{}; // "device:phone", "session:...", ...
    std::optional<std::string> cursor{};

    bool operator==(const PairingChangeBatch&) const = default;
};

} // namespace kestrelane
