#pragma once

#include "core/support/EnumText.h"
#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"
#include "sync/SyncSchema.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelane {

enum class FocusDevicePlatform { macOS, iOS };

template <>
struct EnumTexts<FocusDevicePlatform> {
    static constexpr std::array<std::string_view, 2> texts{"macOS", "iOS"};
};

// A device taking part in the pairing, identified by `id`.
struct PairedDevice {
    std::int64_t schemaVersion = focusSyncSchemaVersion;
    std::string id{};
    std::string name{};
    FocusDevicePlatform platform = FocusDevicePlatform::macOS;
    Instant lastSeenAt{};

    bool operator==(const PairedDevice&) const = default;
};

// The JSON form shared with the phone: keys equal to the field names. Reading
// takes any schema version (the codec checks it) and ignores unknown keys; a
// missing or mistyped field is a json::ReadError.
void write(json::Writer& writer, const PairedDevice& device);
PairedDevice readPairedDevice(const json::Object& object);

} // namespace kestrelane
