#pragma once

#include "sync/EnforcementAcknowledgement.h"
#include "sync/PairedDevice.h"
#include "sync/SyncedSessionIntent.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrelane::SyncModelCodec {

// Records come from a peer, so reading is bounded: a payload larger than this,
// or nested deeper than maxNesting, is not a readable record.
inline constexpr std::size_t maxPayloadSize = 64 * 1024;
inline constexpr std::size_t maxNesting = 32;

// The intent's JSON bytes. An intent of another schema version is refused
// (SyncModelError::unsupportedSchemaVersion); a value the JSON writer refuses
// (a time that is not finite, text that is not UTF-8) is its EncodingError.
std::string encodeSessionIntent(const SyncedSessionIntent& intent);

// The intent in `bytes`, after the schema check. Fails only with
// SyncModelError: corruptPayload for bytes that are not a JSON object holding
// an integer "schemaVersion", unsupportedSchemaVersion for any version but 1
// (whatever else the object holds), and corruptPayload for any field that
// does not decode.
SyncedSessionIntent decodeSessionIntent(std::string_view bytes);

// The same reading for the other two records, used by the cloud record
// mapping.
PairedDevice decodePairedDevice(std::string_view bytes);
EnforcementAcknowledgement decodeEnforcementAcknowledgement(std::string_view bytes);

// A record's JSON bytes without a schema check (the record mapping writes
// whatever version a record holds). May fail with the writer's EncodingError.
std::string encode(const PairedDevice& device);
std::string encode(const SyncedSessionIntent& intent);
std::string encode(const EnforcementAcknowledgement& acknowledgement);

} // namespace kestrelane::SyncModelCodec
