#include "sync/SyncedSessionIntent.h"

#include "sync/EnumNames.h"

namespace kestrelane {

namespace {

constexpr EnumNames<SyncedSessionMode, 2> modeNames{{{
    {SyncedSessionMode::flexible, "flexible"},
    {SyncedSessionMode::strict, "strict"},
}}};

constexpr EnumNames<SyncedSessionState, 2> stateNames{{{
    {SyncedSessionState::active, "active"},
    {SyncedSessionState::ended, "ended"},
}}};

} // namespace

std::string_view text(SyncedSessionMode mode) {
    return modeNames.text(mode);
}

std::optional<SyncedSessionMode> parseSyncedSessionMode(std::string_view text) {
    return modeNames.parse(text);
}

std::string_view text(SyncedSessionState state) {
    return stateNames.text(state);
}

std::optional<SyncedSessionState> parseSyncedSessionState(std::string_view text) {
    return stateNames.parse(text);
}

void write(json::Writer& writer, const SyncedSessionIntent& intent) {
    writer.beginObject();
    writer.field("endsAt", intent.endsAt);
    writer.field("mode", text(intent.mode));
    writer.field("profileID", intent.profileID);
    writer.field("revision", intent.revision);
    writer.field("schemaVersion", intent.schemaVersion);
    writer.field("sessionID", intent.sessionID);
    writer.field("sourceDeviceID", intent.sourceDeviceID);
    writer.field("startedAt", intent.startedAt);
    writer.field("state", text(intent.state));
    writer.endObject();
}

SyncedSessionIntent readSyncedSessionIntent(const json::Object& object) {
    SyncedSessionIntent intent;
    intent.schemaVersion = object.required("schemaVersion").int64();
    intent.sessionID = object.required("sessionID").uuid();
    intent.profileID = object.required("profileID").uuid();
    intent.mode = object.required("mode").enumeration(parseSyncedSessionMode);
    intent.startedAt = object.required("startedAt").instant();
    intent.endsAt = object.required("endsAt").instant();
    intent.revision = object.required("revision").int64();
    intent.state = object.required("state").enumeration(parseSyncedSessionState);
    intent.sourceDeviceID = std::string(object.required("sourceDeviceID").string());
    return intent;
}

} // namespace kestrelane
