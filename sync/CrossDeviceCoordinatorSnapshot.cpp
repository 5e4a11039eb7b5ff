/*
 * Writes and reads the JSON form of a coordinator snapshot: three lists of sync records, each read
 * with its own record reader, and an optional cursor. The cursor is opaque bytes, so it goes
 * through base64 in both directions.
 */
#include "sync/CrossDeviceCoordinatorSnapshot.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "sync/Base64.h"

namespace kestrelane {

namespace {

// Reads the required array under `key` and hands every element, which must be an object, to
// `read`. An empty array gives an empty list, and the first bad element stops the whole read.
template <class Record, class Read>
std::vector<Record> readList(const json::Object& object, std::string_view key, Read read) {
    std::vector<Record> records;
    const json::Array array = object.required(key).array();
    records.reserve(array.size());
    for (const json::Value value : array) {
        records.push_back(read(value.object()));
    }
    return records;
}

} // namespace

void write(json::Writer& writer, const CrossDeviceCoordinatorSnapshot& snapshot) {
    // The cursor is turned into base64 text here, before the field writer sees it; an absent
    // cursor stays nullopt.
    const std::optional<std::string> cursor =
        snapshot.cursor ? std::optional(base64Encoded(*snapshot.cursor)) : std::nullopt;
    json::writeObject(writer, json::field<"acknowledgements">(snapshot.acknowledgements),
                      json::field<"cursor">(cursor), json::field<"devices">(snapshot.devices),
                      json::field<"intents">(snapshot.intents));
}

CrossDeviceCoordinatorSnapshot readCrossDeviceCoordinatorSnapshot(const json::Object& object) {
    CrossDeviceCoordinatorSnapshot snapshot;
    snapshot.devices = readList<PairedDevice>(object, "devices", readPairedDevice);
    snapshot.intents = readList<SyncedSessionIntent>(object, "intents", readSyncedSessionIntent);
    snapshot.acknowledgements = readList<EnforcementAcknowledgement>(
        object, "acknowledgements", readEnforcementAcknowledgement);
    // A missing "cursor" key leaves snapshot.cursor absent. A key that is present must hold valid
    // base64 text, otherwise the read fails at that value.
    if (const auto cursor = object.optional("cursor")) {
        auto bytes = base64Decoded(cursor->string());
        if (!bytes) {
            cursor->fail("base64 text");
        }
        snapshot.cursor = std::move(*bytes);
    }
    return snapshot;
}

} // namespace kestrelane
