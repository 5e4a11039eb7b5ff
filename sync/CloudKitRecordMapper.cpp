/*
 * Converts sync records to and from cloud records. Each builder pairs a fixed record type with an
 * identifier from the recordID helpers and the codec's JSON bytes, and marks the record not
 * deleted. Each reader checks deletion and type first, then hands the payload to the matching
 * codec decoder. Builders and identifiers share the same helpers, so a published record always
 * carries the identifier that recordID gives for it.
 */
#include "sync/CloudKitRecordMapper.h"

#include "sync/SyncModelCodec.h"
#include "sync/SyncModelError.h"

namespace kestrelane::CloudKitRecordMapper {

namespace {

// Shared by the three readers. Both a deleted record and a record of another type fail as
// corruptPayload before the decoder sees the bytes; errors from the decoder itself pass through
// unchanged.
template <class Decode>
auto decode(const CloudRecordEnvelope& envelope, std::string_view expectedType,
            Decode decodeBytes) {
    if (envelope.isDeleted || envelope.recordType != expectedType) {
        throw SyncModelError::corruptPayload();
    }
    return decodeBytes(envelope.payload);
}

} // namespace

std::set<std::string> recordTypes() {
    return {std::string(deviceRecordType), std::string(intentRecordType),
            std::string(acknowledgementRecordType)};
}

std::string recordID(const PairedDevice& device) {
    // The id goes in as it is, with no case change, so two ids that differ only in case are two
    // separate records.
    return "device:" + device.id;
}

std::string recordID(const SyncedSessionIntent& intent) {
    return "session:" + intent.sessionID.lowerText();
}

std::string recordID(const EnforcementAcknowledgement& acknowledgement) {
    // The session and the device together make the key, so each device's acknowledgement of a
    // session is its own record. For example, device "d1" on a session whose lower-case UUID text
    // is u gives "ack:" + u + ":d1".
    return "ack:" + acknowledgement.sessionID.lowerText() + ":" + acknowledgement.deviceID;
}

CloudRecordEnvelope record(const PairedDevice& device, Instant updatedAt) {
    // The trailing false is isDeleted: a record built for publishing is never marked deleted, and
    // encoding errors from the codec escape before any envelope exists.
    return CloudRecordEnvelope{std::string(deviceRecordType), recordID(device),
                               SyncModelCodec::encode(device), updatedAt, false};
}

CloudRecordEnvelope record(const SyncedSessionIntent& intent, Instant updatedAt) {
    return CloudRecordEnvelope{std::string(intentRecordType), recordID(intent),
                               SyncModelCodec::encode(intent), updatedAt, false};
}

CloudRecordEnvelope record(const EnforcementAcknowledgement& acknowledgement, Instant updatedAt) {
    return CloudRecordEnvelope{std::string(acknowledgementRecordType), recordID(acknowledgement),
                               SyncModelCodec::encode(acknowledgement), updatedAt, false};
}

PairedDevice device(const CloudRecordEnvelope& envelope) {
    return decode(envelope, deviceRecordType, SyncModelCodec::decodePairedDevice);
}

SyncedSessionIntent intent(const CloudRecordEnvelope& envelope) {
    return decode(envelope, intentRecordType, SyncModelCodec::decodeSessionIntent);
}

EnforcementAcknowledgement acknowledgement(const CloudRecordEnvelope& envelope) {
    return decode(envelope, acknowledgementRecordType,
                  SyncModelCodec::decodeEnforcementAcknowledgement);
}

} // namespace kestrelane::CloudKitRecordMapper
