#pragma once

#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"

#include <string>

namespace kestrelane {

// One record of the cloud record database: its type, its identifier, the sync
// record's JSON bytes, when it was built for publishing, and whether the
// database reports it deleted.
struct CloudRecordEnvelope {
    std::string recordType{};
    std::string recordID{};
    std::string payload{}; // bytes
    Instant updatedAt{};
    bool isDeleted = false;

    bool operator==(const CloudRecordEnvelope&) const = default;
};

// JSON form: keys equal to the field names, all five required when reading,
// the payload as base64 text. A malformed envelope is a json::ReadError.
void write(json::Writer& writer, const CloudRecordEnvelope& envelope);
CloudRecordEnvelope readCloudRecordEnvelope(const json::Object& object);

} // namespace kestrelane
