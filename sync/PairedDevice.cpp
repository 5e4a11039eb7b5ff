#include "sync/PairedDevice.h"

#include "sync/EnumNames.h"

namespace kestrelane {

namespace {

constexpr EnumNames<FocusDevicePlatform, 2> platformNames{{{
    {FocusDevicePlatform::macOS, "macOS"},
    {FocusDevicePlatform::iOS, "iOS"},
}}};

} // namespace

std::string_view text(FocusDevicePlatform platform) {
    return platformNames.text(platform);
}

std::optional<FocusDevicePlatform> parseFocusDevicePlatform(std::string_view text) {
    return platformNames.parse(text);
}

void write(json::Writer& writer, const PairedDevice& device) {
    writer.beginObject();
    writer.field("id", device.id);
    writer.field("lastSeenAt", device.lastSeenAt);
    writer.field("name", device.name);
    writer.field("platform", text(device.platform));
    writer.field("schemaVersion", device.schemaVersion);
    writer.endObject();
}

PairedDevice readPairedDevice(const json::Object& object) {
    PairedDevice device;
    device.schemaVersion = object.required("schemaVersion").int64();
    device.id = std::string(object.required("id").string());
    device.name = std::string(object.required("name").string());
    device.platform = object.required("platform").enumeration(parseFocusDevicePlatform);
    device.lastSeenAt = object.required("lastSeenAt").instant();
    return device;
}

} // namespace kestrelane
