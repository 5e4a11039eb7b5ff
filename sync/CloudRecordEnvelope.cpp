/*
 * Writes and reads the JSON form of one cloud record. The payload holds raw bytes, so it goes
 * through base64 in both directions, while the other fields map straight to JSON values.
 */
#include "sync/CloudRecordEnvelope.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "sync/Base64.h"

namespace kestrelane {

void write(json::Writer& writer, const CloudRecordEnvelope& envelope) {
    // Keys are written in alphabetical order; the reader looks each key up by name, so the order
    // does not matter when reading.
    json::writeObject(writer, json::field<"isDeleted">(envelope.isDeleted),
                      json::field<"payload">(base64Encoded(envelope.payload)),
                      json::field<"recordID">(envelope.recordID),
                      json::field<"recordType">(envelope.recordType),
                      json::field<"updatedAt">(envelope.updatedAt));
}

CloudRecordEnvelope readCloudRecordEnvelope(const json::Object& object) {
    CloudRecordEnvelope envelope;
    envelope.recordType = std::string(object.required("recordType").string());
    envelope.recordID = std::string(object.required("recordID").string());
    const json::Value payload = object.required("payload");
    // The payload must first be a JSON string. Text that base64Decoded cannot decode is reported
    // through fail on the payload value, so the read error names that value and not the whole
    // object.
    auto bytes = base64Decoded(payload.string());
    if (!bytes) {
        payload.fail("base64 text");
    }
    envelope.payload = std::move(*bytes);
    // Fields are read in the order shown, so the first missing or wrongly typed one ends the read
    // and no envelope is returned.
    envelope.updatedAt = object.required("updatedAt").instant();
    envelope.isDeleted = object.required("isDeleted").boolean();
    return envelope;
}

} // namespace kestrelane
