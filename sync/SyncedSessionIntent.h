#pragma once

#include "core/support/EnumText.h"
#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"
#include "sync/SyncSchema.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelane {

// A strict session may not be ended before its end time.
enum class SyncedSessionMode { flexible, strict };
enum class SyncedSessionState { active, ended };

template <>
struct EnumTexts<SyncedSessionMode> {
    static constexpr std::array<std::string_view, 2> texts{"flexible", "strict"};
};

template <>
struct EnumTexts<SyncedSessionState> {
    static constexpr std::array<std::string_view, 2> texts{"active", "ended"};
};

// One version of a blocking session that a device asks the others to enforce,
// identified by `sessionID`. A higher revision is a newer version.
struct SyncedSessionIntent {
    std::int64_t schemaVersion = focusSyncSchemaVersion;
    Uuid sessionID{};
    Uuid profileID{};
    SyncedSessionMode mode = SyncedSessionMode::flexible;
    Instant startedAt{};
    Instant endsAt{};
    std::int64_t revision = 0;
    SyncedSessionState state = SyncedSessionState::active;
    std::string sourceDeviceID{};

    bool operator==(const SyncedSessionIntent&) const = default;
};

// The JSON form shared with the phone (see PairedDevice.h for the rules).
void write(json::Writer& writer, const SyncedSessionIntent& intent);
SyncedSessionIntent readSyncedSessionIntent(const json::Object& object);

} // namespace kestrelane
