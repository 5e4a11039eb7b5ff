#include "sync/EnforcementAcknowledgement.h"

#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

std::string acknowledgementIdentity(const Uuid& sessionID, std::string_view deviceID) {
    std::string identity = sessionID.text();
    identity += ':';
    identity += deviceID;
    return identity;
}

std::string EnforcementAcknowledgement::id() const {
    return acknowledgementIdentity(sessionID, deviceID);
}

void write(json::Writer& writer, const EnforcementAcknowledgement& acknowledgement) {
    writer.beginObject();
    writer.field("appliedAt", acknowledgement.appliedAt);
    writer.field("appliedRevision", acknowledgement.appliedRevision);
    writer.field("deviceID", acknowledgement.deviceID);
    writer.optionalField("errorCode", acknowledgement.errorCode);
    writer.field("result", acknowledgement.result);
    writer.field("schemaVersion", acknowledgement.schemaVersion);
    writer.field("sessionID", acknowledgement.sessionID);
    writer.endObject();
}

EnforcementAcknowledgement readEnforcementAcknowledgement(const json::Object& object) {
    EnforcementAcknowledgement acknowledgement;
    acknowledgement.schemaVersion = object.required("schemaVersion").int64();
    acknowledgement.sessionID = object.required("sessionID").uuid();
    acknowledgement.deviceID = std::string(object.required("deviceID").string());
    acknowledgement.appliedRevision = object.required("appliedRevision").int64();
    acknowledgement.appliedAt = object.required("appliedAt").instant();
    acknowledgement.result = json::readEnum<EnforcementResult>(object.required("result"));
    if (const auto code = object.optional("errorCode")) {
        acknowledgement.errorCode = std::string(code->string());
    }
    return acknowledgement;
}

} // namespace kestrelane
