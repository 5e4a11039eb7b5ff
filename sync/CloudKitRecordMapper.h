#pragma once

#include "core/support/Instant.h"
#include "sync/CloudRecordEnvelope.h"
#include "sync/EnforcementAcknowledgement.h"
#include "sync/PairedDevice.h"
#include "sync/SyncedSessionIntent.h"

#include <set>
#include <string>
#include <string_view>

// Every sync record is one cloud record. The record types and identifiers are
// the names under which this device and the phone find each other's records,
// so they are part of the wire format.
namespace kestrelane::CloudKitRecordMapper {

inline constexpr std::string_view deviceRecordType = "FocusDevice";
inline constexpr std::string_view intentRecordType = "FocusSessionIntent";
inline constexpr std::string_view acknowledgementRecordType = "FocusEnforcementAck";

// The three record types, for the database's change subscriptions.
std::set<std::string> recordTypes();

// "device:" and the device id unchanged; "session:" and the session UUID in
// lower case; "ack:", the session UUID in lower case, ":" and the device id.
// Every version of one record shares its identifier.
std::string recordID(const PairedDevice& device);
std::string recordID(const SyncedSessionIntent& intent);
std::string recordID(const EnforcementAcknowledgement& acknowledgement);

// The cloud record of a sync record, built at `updatedAt`. No schema check: a
// record of another version is written as it is. A value the JSON writer
// refuses is its EncodingError.
CloudRecordEnvelope record(const PairedDevice& device, Instant updatedAt);
CloudRecordEnvelope record(const SyncedSessionIntent& intent, Instant updatedAt);
CloudRecordEnvelope record(const EnforcementAcknowledgement& acknowledgement, Instant updatedAt);

// The sync record in a cloud record. Fail only with SyncModelError:
// corruptPayload for a deleted record, one of another type, or a payload that
// is not a readable record; unsupportedSchemaVersion for a payload of another
// version. The identity comes from the payload alone.
PairedDevice device(const CloudRecordEnvelope& envelope);
SyncedSessionIntent intent(const CloudRecordEnvelope& envelope);
EnforcementAcknowledgement acknowledgement(const CloudRecordEnvelope& envelope);

} // namespace kestrelane::CloudKitRecordMapper
