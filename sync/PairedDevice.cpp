/*
 * Converts PairedDevice records to and from the JSON object shared with the phone. Writing puts
 * the keys in alphabetical order; reading requires every field and fills the record one field at a
 * time.
 */
#include "sync/PairedDevice.h"

#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

void write(json::Writer& writer, const PairedDevice& device) {
    json::writeObject(writer, json::field<"id">(device.id),
                      json::field<"lastSeenAt">(device.lastSeenAt),
                      json::field<"name">(device.name), json::field<"platform">(device.platform),
                      json::field<"schemaVersion">(device.schemaVersion));
}

PairedDevice readPairedDevice(const json::Object& object) {
    PairedDevice device;
    // Any schema version is accepted here and kept in the record as read.
    device.schemaVersion = object.required("schemaVersion").int64();
    device.id = std::string(object.required("id").string());
    device.name = std::string(object.required("name").string());
    // The platform is stored as its case text, "macOS" or "iOS".
    device.platform = json::readEnum<FocusDevicePlatform>(object.required("platform"));
    device.lastSeenAt = object.required("lastSeenAt").instant();
    return device;
}

} // namespace kestrelane
