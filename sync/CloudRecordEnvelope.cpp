#include "sync/CloudRecordEnvelope.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "sync/Base64.h"

namespace kestrelane {

void write(json::Writer& writer, const CloudRecordEnvelope& envelope) {
    writer.beginObject();
    writer.field("isDeleted", envelope.isDeleted);
    writer.field("payload", base64Encoded(envelope.payload));
    writer.field("recordID", envelope.recordID);
    writer.field("recordType", envelope.recordType);
    writer.field("updatedAt", envelope.updatedAt);
    writer.endObject();
}

CloudRecordEnvelope readCloudRecordEnvelope(const json::Object& object) {
    CloudRecordEnvelope envelope;
    envelope.recordType = std::string(object.required("recordType").string());
    envelope.recordID = std::string(object.required("recordID").string());
    const json::Value payload = object.required("payload");
    auto bytes = base64Decoded(payload.string());
    if (!bytes) {
        payload.fail("base64 text");
    }
    envelope.payload = std::move(*bytes);
    envelope.updatedAt = object.required("updatedAt").instant();
    envelope.isDeleted = object.required("isDeleted").boolean();
    return envelope;
}

} // namespace kestrelane
