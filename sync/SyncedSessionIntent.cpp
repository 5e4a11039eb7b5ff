#include "sync/SyncedSessionIntent.h"

#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

void write(json::Writer& writer, const SyncedSessionIntent& intent) {
    json::writeObject(
        writer, json::field<"endsAt">(intent.endsAt), json::field<"mode">(intent.mode),
        json::field<"profileID">(intent.profileID), json::field<"revision">(intent.revision),
        json::field<"schemaVersion">(intent.schemaVersion),
        json::field<"sessionID">(intent.sessionID),
        json::field<"sourceDeviceID">(intent.sourceDeviceID),
        json::field<"startedAt">(intent.startedAt), json::field<"state">(intent.state));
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
