#include "sync/EnforcementAcknowledgement.h"

#include "sync/EnumNames.h"

namespace kestrelane {

namespace {

constexpr EnumNames<EnforcementResult, 5> resultNames{{{
    {EnforcementResult::applied, "applied"},
    {EnforcementResult::authorizationRequired, "authorizationRequired"},
    {EnforcementResult::profileMissing, "profileMissing"},
    {EnforcementResult::entitlementMissing, "entitlementMissing"},
    {EnforcementResult::failed, "failed"},
}}};

} // namespace

std::string_view text(EnforcementResult result) {
    return resultNames.text(result);
}

std::optional<EnforcementResult> parseEnforcementResult(std::string_view text) {
    return resultNames.parse(text);
}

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
    writer.field("result", text(acknowledgement.result));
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
    acknowledgement.result = object.required("result").enumeration(parseEnforcementResult);
    if (const auto code = object.optional("errorCode")) {
        acknowledgement.errorCode = std::string(code->string());
    }
    return acknowledgement;
}

} // namespace kestrelane
