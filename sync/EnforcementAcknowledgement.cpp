/*
 * Builds the identity string of an acknowledgement and converts acknowledgements to and from the
 * JSON object shared with the phone. Writing puts the keys in alphabetical order rather than
 * declaration order. Reading requires every field except errorCode, takes the result from its enum
 * texts, and fills errorCode only when that key is present.
 */
#include "sync/EnforcementAcknowledgement.h"

#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

// Joins the two parts with a colon and checks neither; for device "phone" the result is the
// session's UUID text followed by ":phone", and a device identifier that itself contains ':' is
// joined as it is.
std::string acknowledgementIdentity(const Uuid& sessionID, std::string_view deviceID) {
    std::string identity = sessionID.text();
    identity += ':';
    identity += deviceID;
    return identity;
}

std::string EnforcementAcknowledgement::id() const {
    return acknowledgementIdentity(sessionID, deviceID);
}

// Keys go out in alphabetical order, so errorCode sits between deviceID and result, whatever the
// field order in the struct.
void write(json::Writer& writer, const EnforcementAcknowledgement& acknowledgement) {
    json::writeObject(writer, json::field<"appliedAt">(acknowledgement.appliedAt),
                      json::field<"appliedRevision">(acknowledgement.appliedRevision),
                      json::field<"deviceID">(acknowledgement.deviceID),
                      json::field<"errorCode">(acknowledgement.errorCode),
                      json::field<"result">(acknowledgement.result),
                      json::field<"schemaVersion">(acknowledgement.schemaVersion),
                      json::field<"sessionID">(acknowledgement.sessionID));
}

EnforcementAcknowledgement readEnforcementAcknowledgement(const json::Object& object) {
    EnforcementAcknowledgement acknowledgement;
    acknowledgement.schemaVersion = object.required("schemaVersion").int64();
    acknowledgement.sessionID = object.required("sessionID").uuid();
    acknowledgement.deviceID = std::string(object.required("deviceID").string());
    acknowledgement.appliedRevision = object.required("appliedRevision").int64();
    acknowledgement.appliedAt = object.required("appliedAt").instant();
    acknowledgement.result = json::readEnum<EnforcementResult>(object.required("result"));
    // Without the key, errorCode keeps its empty default; a code is read whatever the result is,
    // not only with failed.
    if (const auto code = object.optional("errorCode")) {
        acknowledgement.errorCode = std::string(code->string());
    }
    return acknowledgement;
}

} // namespace kestrelane
