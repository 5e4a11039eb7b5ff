/*
 * Checks the JSON form of the sync records and the helpers they rely on: field names and key
 * order, round trips through each reader, revision numbers derived from a session's start, the
 * base64 cursor in a coordinator snapshot, strict base64 decoding, and canonical text order. Most
 * checks write a record with jsonOf, compare the text with what is expected, then pass that text
 * to readJson with the record's reader and compare the result with the original.
 */
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "sync/Base64.h"
#include "sync/CanonicalOrder.h"
#include "sync/CrossDeviceCoordinatorSnapshot.h"
#include "sync/EnforcementAcknowledgement.h"
#include "sync/PairedDevice.h"
#include "sync/RestrictionProfileReference.h"
#include "sync/SessionIntentRevision.h"
#include "sync/SyncedSessionIntent.h"
#include "tests/sync/SyncTestRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kestrelane {
namespace {

using testing::at;
using testing::makeAcknowledgement;
using testing::makeDevice;
using testing::makeIntent;
using testing::sessionA;

template <class Record>
std::string jsonOf(const Record& record) {
    std::string text;
    json::Writer writer(text, json::Writer::Style::compact);
    write(writer, record);
    writer.finish();
    return text;
}

template <class Read>
auto readJson(const std::string& text, Read read) {
    const json::Document document = json::Document::parse(text);
    return read(document.root().object());
}

TEST(SyncRecordsTests, RecordsWriteTheirFieldsUnderTheirNames) {
    const auto intent = makeIntent(sessionA, SyncedSessionMode::strict, Instant(100.5),
                                   Instant(200), 7, SyncedSessionState::ended, "mac-1");
    // The expected text lists keys alphabetically. startedAt 100.5 keeps its fraction, while 200
    // is written as a whole number.
    EXPECT_EQ(
        jsonOf(intent),
        R"({"endsAt":200,"mode":"strict","profileID":"7D41C2E8-0000-4000-8000-000000000001",)"
        R"("revision":7,"schemaVersion":1,"sessionID":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
        R"("sourceDeviceID":"mac-1","startedAt":100.5,"state":"ended"})");
    EXPECT_EQ(
        jsonOf(makeDevice("phone-1", FocusDevicePlatform::iOS, Instant(-3.25), "Ada")),
        R"({"id":"phone-1","lastSeenAt":-3.25,"name":"Ada","platform":"iOS","schemaVersion":1})");
    // An absent error code is left out.
    EXPECT_EQ(jsonOf(makeAcknowledgement(sessionA, "phone-1", 4, Instant(9))),
              R"({"appliedAt":9,"appliedRevision":4,"deviceID":"phone-1","result":"applied",)"
              R"("schemaVersion":1,"sessionID":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"})");

    // Each record reads back as itself.
    EXPECT_EQ(readJson(jsonOf(intent), readSyncedSessionIntent), intent);
    // A negative revision, a very large time and an error code all have to survive the round trip.
    const auto failed = makeAcknowledgement(sessionA, "phone-1", -4, Instant(1e300),
                                            EnforcementResult::failed, "E42");
    EXPECT_EQ(readJson(jsonOf(failed), readEnforcementAcknowledgement), failed);
    RestrictionProfileReference profile{.name = "Work", .selectedApplicationCount = 3};
    EXPECT_EQ(readJson(jsonOf(profile), readRestrictionProfileReference), profile);
}

TEST(SyncRecordsTests, AcknowledgementIdentityUsesTheUpperCaseSessionText) {
    // The session ID here is lower case, and an unknown "extra" member is present, yet the read
    // still succeeds.
    const auto acknowledgement = readJson(
        R"({"schemaVersion":1,"sessionID":"5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d","deviceID":"phone-1",)"
        R"("appliedRevision":3,"appliedAt":0,"result":"applied","errorCode":null,"extra":[1,{}]})",
        readEnforcementAcknowledgement);
    // `id()` joins the upper-cased session text and the device ID with a colon.
    EXPECT_EQ(acknowledgement.id(), "5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D:phone-1");
    // A null error code, like a missing one, is no error code.
    EXPECT_EQ(acknowledgement.errorCode, std::nullopt);
}

TEST(SyncRecordsTests, ARecordReadByItselfKeepsItsSchemaVersion) {
    const auto device =
        readJson(R"({"schemaVersion":7,"id":"d","name":"n","platform":"macOS","lastSeenAt":1})",
                 readPairedDevice);
    EXPECT_EQ(device.schemaVersion, 7);

    // Equality covers the schema version.
    auto other = device;
    other.schemaVersion = 1;
    EXPECT_NE(device, other);
}

TEST(SyncRecordsTests, RevisionGrowsWithTheStartInMilliseconds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Instant startedAt;
        std::int64_t active;
        std::int64_t ended;
    };
    // The expected values show that value() is twice the milliseconds since 1970, truncated toward
    // zero and clamped at 0, plus 1 when the state is ended. For example, 1.5 s is 1500 ms, which
    // gives 3000 and 3001. Instant(0) is 2001, 978307200 s after 1970.
    const Case cases[] = {
        {"1.5 s after 1970", Instant::fromUnixSeconds(1.5), 3000, 3001},
        {"exactly 1970", Instant::fromUnixSeconds(0), 0, 1},
        {"1.9 ms truncates to 1", Instant::fromUnixSeconds(0.0019), 2, 3},
        {"-0.9 ms truncates to 0", Instant::fromUnixSeconds(-0.0009), 0, 1},
        {"before 1970", Instant::fromUnixSeconds(-86400), 0, 1},
        {"2001", Instant(0), 978307200000 * 2, 978307200000 * 2 + 1},
        // Beyond 2^62 - 1 ms, or not finite: clamped, never wrapped.
        {"far future", Instant(1e300), INT64_MAX - 1, INT64_MAX},
        {"infinity", Instant(infinity), INT64_MAX - 1, INT64_MAX},
        {"minus infinity", Instant(-infinity), 0, 1},
        {"NaN", Instant(nan), 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionIntentRevision::value(c.startedAt, SyncedSessionState::active), c.active)
            << c.name;
        EXPECT_EQ(SessionIntentRevision::value(c.startedAt, SyncedSessionState::ended), c.ended)
            << c.name;
    }

    // Two starts 0.4 ms apart in the same millisecond share a revision.
    const Instant first = Instant::fromUnixSeconds(1772442000.1231);
    // 1772442000.1231 s and 1772442000.1235 s both truncate to 1772442000123 ms, so both give
    // 3544884000246.
    const Instant second = Instant::fromUnixSeconds(1772442000.1235);
    EXPECT_EQ(SessionIntentRevision::value(first, SyncedSessionState::active),
              SessionIntentRevision::value(second, SyncedSessionState::active));
    EXPECT_EQ(SessionIntentRevision::value(first, SyncedSessionState::active), 1772442000123 * 2);
}

TEST(SyncRecordsTests, SnapshotJsonRoundTripsWithTheCursorAsBase64) {
    CrossDeviceCoordinatorSnapshot snapshot{
        .devices = {makeDevice("phone", FocusDevicePlatform::iOS, at(9, 0))},
        .intents = {makeIntent(sessionA, SyncedSessionMode::flexible, at(9, 0), at(10, 0), 4,
                               SyncedSessionState::active)},
        .acknowledgements = {makeAcknowledgement(sessionA, "phone", 4, at(9, 1))},
        .cursor = std::string("\x00\xff\x10z", 4),
    };
    // The cursor's bytes include a NUL, so its length 4 is given explicitly. In the JSON it
    // appears as a base64 string.
    const std::string text = jsonOf(snapshot);
    EXPECT_NE(text.find(R"("cursor":"AP8Qeg==")"), std::string::npos) << text;
    EXPECT_EQ(readJson(text, readCrossDeviceCoordinatorSnapshot), snapshot);

    // With no cursor, the key is left out entirely, and the snapshot still reads back equal.
    snapshot.cursor.reset();
    EXPECT_EQ(jsonOf(snapshot).find("cursor"), std::string::npos);
    EXPECT_EQ(readJson(jsonOf(snapshot), readCrossDeviceCoordinatorSnapshot), snapshot);

    // A cursor that is not strict base64 makes the whole snapshot read throw json::ReadError
    // rather than losing only the cursor.
    EXPECT_THROW(readJson(R"({"devices":[],"intents":[],"acknowledgements":[],"cursor":"A=="})",
                          readCrossDeviceCoordinatorSnapshot),
                 json::ReadError);
}

TEST(SyncRecordsTests, Base64IsStrict) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xfb\xff", 2), "+/8="}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encoded(c.bytes), c.text);
        EXPECT_EQ(base64Decoded(c.text), c.bytes) << c.text;
    }
    // Each of these is rejected: missing padding, short padding, too much padding, data after
    // padding, a trailing newline, a '-' outside the standard alphabet, and leading padding.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "=Zm9"}) {
        EXPECT_EQ(base64Decoded(bad), std::nullopt) << bad;
    }
}

TEST(SyncRecordsTests, CanonicalOrderTreatsEquivalentTextsAsEqual) {
    // Plain ASCII compares by code point, so "B" comes before "b", and a prefix comes before a
    // longer text.
    EXPECT_EQ(compareCanonically("A", "B"), std::strong_ordering::less);
    EXPECT_EQ(compareCanonically("b", "B"), std::strong_ordering::greater);
    EXPECT_EQ(compareCanonically("ab", "a"), std::strong_ordering::greater);
    // "é" precomposed and as "e" with a combining acute accent.
    EXPECT_EQ(compareCanonically("caf\xc3\xa9", "cafe\xcc\x81"), std::strong_ordering::equal);
    // Once equivalent forms are matched, "é" still sorts after "z".
    EXPECT_EQ(compareCanonically("caf\xc3\xa9", "cafz"), std::strong_ordering::greater);
}

} // namespace
} // namespace kestrelane
