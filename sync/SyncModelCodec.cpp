#include "sync/SyncModelCodec.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "sync/SyncModelError.h"

#include <optional>

namespace kestrelane::SyncModelCodec {

namespace {

template <class Record>
std::string encodeRecord(const Record& record) {
    std::string bytes;
    json::Writer writer(bytes, json::Writer::Style::compact);
    write(writer, record);
    writer.finish();
    return bytes;
}

// Parses `bytes` and checks the schema version, then reads the record. Every
// failure to read becomes corruptPayload; the reader's own error is dropped.
template <class Read>
auto decodeChecked(std::string_view bytes, Read read) {
    if (bytes.size() > maxPayloadSize) {
        throw SyncModelError::corruptPayload();
    }
    std::optional<json::Document> document;
    try {
        document.emplace(json::Document::parse(bytes, maxNesting));
    } catch (const json::ReadError&) {
        throw SyncModelError::corruptPayload();
    }
    const json::Value root = document->root();
    if (!root.isObject()) {
        throw SyncModelError::corruptPayload();
    }
    const json::Object object = root.object();
    std::int64_t version = 0;
    try {
        version = object.required("schemaVersion").int64();
    } catch (const json::ReadError&) {
        throw SyncModelError::corruptPayload();
    }
    if (version != focusSyncSchemaVersion) {
        throw SyncModelError::unsupportedSchemaVersion(version);
    }
    try {
        return read(object);
    } catch (const json::ReadError&) {
        throw SyncModelError::corruptPayload();
    }
}

} // namespace

std::string encodeSessionIntent(const SyncedSessionIntent& intent) {
    if (intent.schemaVersion != focusSyncSchemaVersion) {
        throw SyncModelError::unsupportedSchemaVersion(intent.schemaVersion);
    }
    return encodeRecord(intent);
}

SyncedSessionIntent decodeSessionIntent(std::string_view bytes) {
    return decodeChecked(bytes, readSyncedSessionIntent);
}

PairedDevice decodePairedDevice(std::string_view bytes) {
    return decodeChecked(bytes, readPairedDevice);
}

EnforcementAcknowledgement decodeEnforcementAcknowledgement(std::string_view bytes) {
    return decodeChecked(bytes, readEnforcementAcknowledgement);
}

std::string encode(const PairedDevice& device) {
    return encodeRecord(device);
}
std::string encode(const SyncedSessionIntent& intent) {
    return encodeRecord(intent);
}
std::string encode(const EnforcementAcknowledgement& acknowledgement) {
    return encodeRecord(acknowledgement);
}

} // namespace kestrelane::SyncModelCodec
