#include "sync/CrossDeviceCoordinatorSnapshot.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "sync/Base64.h"

namespace kestrelane {

namespace {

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
    writer.beginObject();
    writer.field("acknowledgements", snapshot.acknowledgements);
    if (snapshot.cursor) {
        writer.field("cursor", base64Encoded(*snapshot.cursor));
    }
    writer.field("devices", snapshot.devices);
    writer.field("intents", snapshot.intents);
    writer.endObject();
}

CrossDeviceCoordinatorSnapshot readCrossDeviceCoordinatorSnapshot(const json::Object& object) {
    CrossDeviceCoordinatorSnapshot snapshot;
    snapshot.devices = readList<PairedDevice>(object, "devices", readPairedDevice);
    snapshot.intents = readList<SyncedSessionIntent>(object, "intents", readSyncedSessionIntent);
    snapshot.acknowledgements = readList<EnforcementAcknowledgement>(
        object, "acknowledgements", readEnforcementAcknowledgement);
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
