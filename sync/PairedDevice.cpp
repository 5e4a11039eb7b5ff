#include "sync/PairedDevice.h"

#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

void write(json::Writer& writer, const PairedDevice& device) {
    writer.beginObject();
    writer.field("id", device.id);
    writer.field("lastSeenAt", device.lastSeenAt);
    writer.field("name", device.name);
    writer.field("platform", device.platform);
    writer.field("schemaVersion", device.schemaVersion);
    writer.endObject();
}

PairedDevice readPairedDevice(const json::Object& object) {
    PairedDevice device;
    device.schemaVersion = object.required("schemaVersion").int64();
    device.id = std::string(object.required("id").string());
    device.name = std::string(object.required("name").string());
    device.platform = json::readEnum<FocusDevicePlatform>(object.required("platform"));
    device.lastSeenAt = object.required("lastSeenAt").instant();
    return device;
}

} // namespace kestrelane
