/*
 * Checks CloudKitRecordMapper, which turns intents, acknowledgements and devices into
 * CloudRecordEnvelope values and reads them back, and also checks the JSON form of an envelope.
 * Writing needs only a record and the time to stamp as updatedAt. Reading checks the deletion
 * flag, the record type and the schema version before it decodes fields, and throws
 * SyncModelError. The three samples share session A and revision 8 so that identifiers and round
 * trips can be compared.
 */
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "sync/CloudKitRecordMapper.h"
#include "sync/SyncModelError.h"
#include "tests/sync/SyncTestRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kestrelane {
namespace {

using testing::at;
using testing::makeAcknowledgement;
using testing::makeDevice;
using testing::makeIntent;
using testing::sessionA;

const auto sampleIntent = makeIntent(sessionA, SyncedSessionMode::strict, at(10, 0), at(11, 0), 8,
                                     SyncedSessionState::active, "mac-1");
const auto sampleAcknowledgement = makeAcknowledgement(sessionA, "Phone-1", 8, at(10, 1));
const auto sampleDevice = makeDevice("Phone-1", FocusDevicePlatform::iOS, at(9, 0), "Ada");

TEST(CloudKitRecordMapperTests, RecordsCarryLowerCaseSessionsInTheirIdentifiers) {
    // Record IDs use the lower-case session UUID, while device IDs stay as given: "Phone-1" keeps
    // its capital in both the acknowledgement and the device identifiers.
    const auto intent = CloudKitRecordMapper::record(sampleIntent, at(12, 0));
    EXPECT_EQ(intent.recordType, "FocusSessionIntent");
    EXPECT_EQ(intent.recordID, "session:5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d");
    // The payload keeps the upper-case UUID text.
    EXPECT_NE(intent.payload.find(R"("sessionID":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D")"),
              std::string::npos);
    EXPECT_EQ(intent.updatedAt, at(12, 0)); // the time given, not a time in the record
    EXPECT_FALSE(intent.isDeleted);

    const auto acknowledgement = CloudKitRecordMapper::record(sampleAcknowledgement, at(12, 0));
    EXPECT_EQ(acknowledgement.recordType, "FocusEnforcementAck");
    EXPECT_EQ(acknowledgement.recordID, "ack:5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d:Phone-1");
    // The acknowledgement's own id() uses the upper-case session text and has no ack: prefix, so
    // it differs from its record ID.
    EXPECT_EQ(sampleAcknowledgement.id(), "5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D:Phone-1");

    const auto device = CloudKitRecordMapper::record(sampleDevice, at(12, 0));
    EXPECT_EQ(device.recordType, "FocusDevice");
    EXPECT_EQ(device.recordID, "device:Phone-1");

    // recordTypes is the set the transport subscribes to.
    EXPECT_EQ(CloudKitRecordMapper::recordTypes(),
              (std::set<std::string>{"FocusDevice", "FocusSessionIntent", "FocusEnforcementAck"}));

    // Each reads back as the record it was built from.
    EXPECT_EQ(CloudKitRecordMapper::intent(intent), sampleIntent);
    EXPECT_EQ(CloudKitRecordMapper::acknowledgement(acknowledgement), sampleAcknowledgement);
    EXPECT_EQ(CloudKitRecordMapper::device(device), sampleDevice);
}

TEST(CloudKitRecordMapperTests, ReadingChecksDeletionTypeAndSchemaInOrder) {
    const auto corrupt = SyncModelError::corruptPayload();
    const auto validIntent = CloudKitRecordMapper::record(sampleIntent, at(12, 0));
    // Copies the valid intent envelope and replaces only the payload, keeping type, ID, time and
    // deletion flag.
    const auto withPayload = [&](std::string payload) {
        auto envelope = validIntent;
        envelope.payload = std::move(payload);
        return envelope;
    };
    // A deleted record is rejected as corrupt even when its payload names version 2, so deletion
    // is checked before the schema.
    auto deleted = validIntent;
    deleted.isDeleted = true;
    auto deletedOfOtherVersion = withPayload(R"({"schemaVersion":2})");
    deletedOfOtherVersion.isDeleted = true;

    struct Case {
        const char* name;
        CloudRecordEnvelope envelope;
        std::optional<SyncModelError> error;
    };
    // A device envelope read as an intent is corrupt, so the type is checked. An undeleted
    // version-2 payload reports the version before its missing fields are noticed. A version given
    // as text, an array or an empty string is corrupt, not unsupported.
    const Case cases[] = {
        {"a valid intent", validIntent, std::nullopt},
        {"a device record read as an intent", CloudKitRecordMapper::record(sampleDevice, at(12, 0)),
         corrupt},
        {"a deleted record", deleted, corrupt},
        {"a deleted record of another version", deletedOfOtherVersion, corrupt},
        {"version 2 with missing fields", withPayload(R"({"schemaVersion":2})"),
         SyncModelError::unsupportedSchemaVersion(2)},
        {"version as text", withPayload(R"({"schemaVersion":"1"})"), corrupt},
        {"an array", withPayload(R"([{"schemaVersion":1}])"), corrupt},
        {"an empty payload", withPayload(""), corrupt},
    };
    for (const auto& c : cases) {
        // Stays empty when nothing is thrown, which is what the valid case expects.
        std::optional<SyncModelError> error;
        try {
            CloudKitRecordMapper::intent(c.envelope);
        } catch (const SyncModelError& thrown) {
            error = thrown;
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(CloudKitRecordMapperTests, ARecordOfAnotherVersionIsWrittenButNotReadBack) {
    // Writing does not check schemaVersion: a version-3 device encodes, but reading it back throws
    // unsupportedSchemaVersion(3).
    auto device = sampleDevice;
    device.schemaVersion = 3;
    const auto envelope = CloudKitRecordMapper::record(device, at(12, 0));
    try {
        CloudKitRecordMapper::device(envelope);
        FAIL() << "read a device of version 3";
    } catch (const SyncModelError& error) {
        EXPECT_EQ(error, SyncModelError::unsupportedSchemaVersion(3));
    }
}

TEST(CloudKitRecordMapperTests, EnvelopeJsonNeedsAllFiveFields) {
    const auto envelope = CloudKitRecordMapper::record(sampleDevice, at(12, 0));
    std::string text;
    // Compact style writes the envelope as a single JSON object; finish completes the text.
    json::Writer writer(text, json::Writer::Style::compact);
    write(writer, envelope);
    writer.finish();
    const auto read = [](const std::string& json) {
        const auto document = json::Document::parse(json);
        return readCloudRecordEnvelope(document.root().object());
    };
    EXPECT_EQ(read(text), envelope);
    // The two raw strings join into one object with four fields and no deletion flag, and reading
    // throws json::ReadError rather than defaulting the flag.
    EXPECT_THROW(read(R"({"recordType":"FocusDevice","recordID":"device:x","payload":"",)"
                      R"("updatedAt":0})"),
                 json::ReadError);
}

} // namespace
} // namespace kestrelane
