#pragma once

#include "core/support/JsonFwd.h"
#include "sync/EnforcementAcknowledgement.h"
#include "sync/PairedDevice.h"
#include "sync/SyncedSessionIntent.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

// The whole state of a cross-device coordinator, as it is handed out and back
// in. Lists in ascending order of identity when a coordinator makes one.
struct CrossDeviceCoordinatorSnapshot {
    std::vector<PairedDevice> devices{};
    std::vector<SyncedSessionIntent> intents{};
    std::vector<EnforcementAcknowledgement> acknowledgements{};
    std::optional<std::string> cursor{}; // bytes

    bool operator==(const CrossDeviceCoordinatorSnapshot&) const = default;
};

// JSON form: keys equal to the field names, the lists hold the records' JSON
// objects, the cursor is base64 text and is left out when absent. Reading
// checks no schema versions; a malformed snapshot is a json::ReadError.
void write(json::Writer& writer, const CrossDeviceCoordinatorSnapshot& snapshot);
CrossDeviceCoordinatorSnapshot readCrossDeviceCoordinatorSnapshot(const json::Object& object);

} // namespace kestrelane
