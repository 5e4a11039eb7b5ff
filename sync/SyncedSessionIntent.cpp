#include "sync/SyncedSessionIntent.h"

#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

void write(json::Writer& writer, const SyncedSessionIntent& intent) {
    writer.beginObject();
    writer.field("endsAt", intent.endsAt);
    writer.field("mode", intent.mode);
    writer.field("profileID", intent.profileID);
    writer.field("revision", intent.revision);
    writer.field("schemaVersion", intent.schemaVersion);
    writer.field("sessionID", intent.sessionID);
    writer.field("sourceDeviceID", intent.sourceDeviceID);
    writer.field("startedAt", intent.startedAt);
    writer.field("state", intent.state);
    writer.endObject();
}

SyncedSessionIntent readSyncedSessionIntent(const json::Object& object) {
    SyncedSessionIntent intent;
    intent.schemaVersion = object.required("schemaVersion").int64();
    intent.sessionID = object.required("sessionID").uuid();
    intent.profileID = object.required("profileID").uuid();
    intent.mode = json::readEnum<SyncedSessionMode>(object.required("mode"));
    intent.startedAt = object.required("startedAt").instant();
    intent.endsAt = object.required("endsAt").instant();
    intent.revision = object.required("revision").int64();
    intent.state = json::readEnum<SyncedSessionState>(object.required("state"));
    intent.sourceDeviceID = std::string(object.required("sourceDeviceID").string());
    return intent;
}

} // namespace kestrelane
