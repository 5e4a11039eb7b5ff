/*
 * Exercises CloudKitPairingTransport against FakeCloudRecordDatabase and RecordingCursorStore.
 * Each test reads back what the fakes saw: subscription requests, saved envelopes, fetch cursors
 * and stored cursors. Before it writes to or fetches from the database, the transport subscribes
 * to the three pairing record types. It maps each failure to a PairingState and rethrows it, and
 * turns the change log into a deduplicated, sorted PairingChangeBatch whose cursor it stores. A
 * clock given at construction stamps saved envelopes. The last test joins two transports and two
 * CrossDeviceSessionCoordinators through one shared database.
 */
#include "sync/CloudKitPairingTransport.h"
#include "sync/CloudKitRecordMapper.h"
#include "sync/CloudPairingTransportError.h"
#include "sync/CrossDeviceSessionCoordinator.h"
#include "sync/KeyValueFile.h"
#include "sync/SyncModelError.h"
#include "sync/UserDefaultsCloudCursorStore.h"
#include "tests/sync/FakeCloudRecordDatabase.h"
#include "tests/sync/RecordingCursorStore.h"
#include "tests/sync/SyncTestRecords.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace kestrelane {
namespace {

using testing::at;
using testing::FakeCloudRecordDatabase;
using testing::makeAcknowledgement;
using testing::makeDevice;
using testing::makeIntent;
using testing::RecordingCursorStore;
using testing::sessionA;
using testing::sessionB;

constexpr auto iOS = FocusDevicePlatform::iOS;
constexpr auto active = SyncedSessionState::active;

class TransportTests : public ::testing::Test {
protected:
    FakeCloudRecordDatabase database;
    RecordingCursorStore cursors;
    // The clock is fixed at 12:00, so every envelope this transport saves carries updatedAt 12:00,
    // and expected records are built with the same time.
    CloudKitPairingTransport transport{database, cursors, [] { return at(12, 0); }};

    // Builds a flexible active intent running from 10:00 to 11:00; only session, revision and
    // source vary, which is what the deduplication tests key on.
    static SyncedSessionIntent intentOf(const Uuid& session, std::int64_t revision,
                                        std::string source = "mac") {
        return makeIntent(session, SyncedSessionMode::flexible, at(10, 0), at(11, 0), revision,
                          active, std::move(source));
    }
};

TEST_F(TransportTests, SubscriptionsAreAskedUntilTheDatabaseConfirmsThem) {
    // The subscription fails with permission denied. The failed publish must save nothing and
    // leave permissionDenied, which shows that subscribing comes before the save.
    database.subscriptionFailure =
        std::make_exception_ptr(CloudPairingTransportError::permissionDenied());
    EXPECT_THROW(transport.publish(makeDevice("mac", FocusDevicePlatform::macOS, at(9, 0))),
                 CloudPairingTransportError);
    EXPECT_TRUE(database.saves.empty());
    EXPECT_EQ(transport.pairingState(), PairingState::permissionDenied);

    // This publish asks for the subscription again and succeeds. The later publish and fetch ask
    // no more, so exactly two requests are expected, each naming all three record types.
    transport.publish(intentOf(sessionA, 4));
    transport.publish(makeAcknowledgement(sessionA, "mac", 4, at(10, 1)));
    transport.fetchChanges(std::nullopt);
    const std::set<std::string> three{"FocusDevice", "FocusSessionIntent", "FocusEnforcementAck"};
    EXPECT_EQ(database.subscriptionRequests, (std::vector{three, three}));
    // Only the intent and the acknowledgement are saved; the device from the failed publish is not
    // sent again.
    ASSERT_EQ(database.saves.size(), 2U);
    // The saved envelope equals the mapper's output with the fixture clock's 12:00 as updatedAt.
    EXPECT_EQ(database.saves[0], CloudKitRecordMapper::record(intentOf(sessionA, 4), at(12, 0)));
    EXPECT_EQ(transport.pairingState(), PairingState::paired);
}

TEST_F(TransportTests, EachErrorLeavesItsPairingState) {
    // A type the transport cannot know, showing that an unrecognised error counts as offline.
    struct OtherError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    struct Case {
        const char* name;
        std::exception_ptr error;
        PairingState state;
    };
    // A corrupt record is the only case here that leaves the earlier paired state in place; a
    // generic databaseFailure counts as offline, like an unknown error.
    const Case cases[] = {
        {"database failure",
         std::make_exception_ptr(CloudPairingTransportError::databaseFailure("x")),
         PairingState::offline},
        {"waiting for iCloud",
         std::make_exception_ptr(CloudPairingTransportError::waitingForICloud()),
         PairingState::waitingForICloud},
        {"offline", std::make_exception_ptr(CloudPairingTransportError::offline()),
         PairingState::offline},
        {"permission denied",
         std::make_exception_ptr(CloudPairingTransportError::permissionDenied()),
         PairingState::permissionDenied},
        {"another schema", std::make_exception_ptr(SyncModelError::unsupportedSchemaVersion(2)),
         PairingState::schemaUnsupported},
        {"a corrupt record", std::make_exception_ptr(SyncModelError::corruptPayload()),
         PairingState::paired},
        {"any other error", std::make_exception_ptr(OtherError("disk on fire")),
         PairingState::offline},
    };
    for (const auto& c : cases) {
        for (const bool onFetch : {false, true}) {
            // A fresh database per run keeps one case's failures and saves out of the next.
            FakeCloudRecordDatabase db;
            CloudKitPairingTransport cloud(db, cursors, [] { return at(12, 0); });
            // A clean first fetch subscribes and pairs, so every case starts from paired and the
            // state afterwards comes from the error alone.
            cloud.fetchChanges(std::nullopt); // paired
            (onFetch ? db.fetchFailure : db.saveFailure) = c.error;
            try {
                if (onFetch) {
                    cloud.fetchChanges(std::nullopt);
                } else {
                    cloud.publish(intentOf(sessionA, 4));
                }
                ADD_FAILURE() << c.name << ": no error";
            } catch (...) {
                // The very error the database raised passes on.
                EXPECT_TRUE(std::current_exception() == c.error) << c.name;
            }
            EXPECT_EQ(cloud.pairingState(), c.state) << c.name << (onFetch ? " on fetch" : "");
        }
    }
}

TEST_F(TransportTests, ARecordThatCannotBeEncodedNeverReachesTheDatabase) {
    // A NaN end time cannot be encoded. The resulting EncodingError comes before any subscription
    // request or save, and the state stays at its initial waitingForICloud.
    auto intent = intentOf(sessionA, 4);
    intent.endsAt = Instant(std::numeric_limits<double>::quiet_NaN());
    EXPECT_THROW(transport.publish(intent), EncodingError);
    EXPECT_TRUE(database.subscriptionRequests.empty());
    EXPECT_TRUE(database.saves.empty());
    EXPECT_EQ(transport.pairingState(), PairingState::waitingForICloud);
}

TEST_F(TransportTests, OneUnreadableRecordFailsTheWholeFetch) {
    struct Case {
        const char* name;
        std::string payload;
        SyncModelError error;
        PairingState state;
    };
    // The version-2 payload has a number as sessionID, so getting unsupportedSchemaVersion shows
    // the version is checked before other fields. On a transport not yet paired, a corrupt payload
    // leaves waitingForICloud, just as it left paired unchanged above.
    const Case cases[] = {
        {"another schema version", R"({"schemaVersion":2,"sessionID":5})",
         SyncModelError::unsupportedSchemaVersion(2), PairingState::schemaUnsupported},
        {"a payload that is not an object", "[]", SyncModelError::corruptPayload(),
         PairingState::waitingForICloud},
    };
    for (const auto& c : cases) {
        FakeCloudRecordDatabase db;
        // A fresh cursor store per case lets store.saves show that a failed fetch keeps no cursor.
        RecordingCursorStore store;
        CloudKitPairingTransport cloud(db, store, [] { return at(12, 0); });
        // The first envelope is a valid device, yet the later bad intent fails the whole fetch and
        // no partial batch comes back.
        db.append(CloudKitRecordMapper::record(makeDevice("phone", iOS, at(9, 0)), at(12, 0)));
        db.append(CloudRecordEnvelope{"FocusSessionIntent", "session:x", c.payload, at(12, 0)});
        try {
            cloud.fetchChanges("log:0");
            ADD_FAILURE() << c.name << ": fetched";
        } catch (const SyncModelError& error) {
            EXPECT_EQ(error, c.error) << c.name;
        }
        EXPECT_TRUE(store.saves.empty()) << c.name;
        EXPECT_EQ(cloud.pairingState(), c.state) << c.name;
    }
}

TEST_F(TransportTests, ABatchIsDeduplicatedAndSorted) {
    const auto firstDevice = makeDevice("phone", iOS, at(9, 0), "first");
    const auto firstAcknowledgement = makeAcknowledgement(sessionA, "phone", 4, at(10, 5));
    // Sixteen envelopes go into the fake's log, which matches the expected cursor log:16.
    const std::vector<CloudRecordEnvelope> records = {
        CloudKitRecordMapper::record(makeDevice("tablet", iOS, at(9, 0)), at(12, 0)),
        CloudKitRecordMapper::record(firstDevice, at(12, 0)),
        CloudKitRecordMapper::record(makeDevice("phone", iOS, at(9, 0), "second"), at(12, 0)),
        CloudKitRecordMapper::record(makeDevice("phone", iOS, at(8, 0), "older"), at(12, 0)),
        CloudKitRecordMapper::record(intentOf(sessionA, 3), at(12, 0)),
        CloudKitRecordMapper::record(intentOf(sessionA, 5), at(12, 0)),
        CloudKitRecordMapper::record(intentOf(sessionA, 5, "other"), at(12, 0)),
        CloudKitRecordMapper::record(intentOf(sessionB, 1), at(12, 0)),
        CloudKitRecordMapper::record(firstAcknowledgement, at(12, 0)),
        CloudKitRecordMapper::record(makeAcknowledgement(sessionA, "phone", 4, at(10, 9)),
                                     at(12, 0)),
        CloudKitRecordMapper::record(makeAcknowledgement(sessionA, "a-phone", 1, at(10, 9)),
                                     at(12, 0)),
        CloudRecordEnvelope{"FocusNote", "note:1", "not even JSON", at(12, 0)},
        CloudRecordEnvelope{"FocusNote", "note:0", "", at(12, 0), true},
        CloudRecordEnvelope{"FocusDevice", "device:tablet", "", at(12, 0), true},
        CloudRecordEnvelope{"FocusDevice", "device:gone", "", at(12, 0), true},
        CloudRecordEnvelope{"FocusDevice", "device:gone", "", at(12, 0), true},
    };
    for (const auto& record : records) {
        database.append(record);
    }

    // Device phone appears three times and only firstDevice stays, as the same-time "second" and
    // the earlier "older" are dropped. The tablet stays although device:tablet is also deleted in
    // this batch, since deletions are listed, not applied. Phone sorts before tablet.
    const auto batch = transport.fetchChanges(std::nullopt);
    EXPECT_EQ(batch.devices, (std::vector{firstDevice, makeDevice("tablet", iOS, at(9, 0))}));
    // Revision 5 replaces revision 3 for session A. Of the two revision-5 records, the first
    // (source mac) stays over "other". Session B sorts before session A.
    EXPECT_EQ(batch.intents, (std::vector{intentOf(sessionB, 1), intentOf(sessionA, 5)}));
    // Of the two phone acknowledgements at revision 4, the first, at 10:05, stays even though the
    // other is later; a-phone sorts before phone.
    EXPECT_EQ(batch.acknowledgements,
              (std::vector{makeAcknowledgement(sessionA, "a-phone", 1, at(10, 9)),
                           firstAcknowledgement}));
    // Every deleted envelope contributes its ID, FocusNote included, sorted, with the repeated
    // device:gone kept twice. The undeleted FocusNote with a non-JSON payload is skipped without
    // error, unlike an unreadable record of a pairing type.
    EXPECT_EQ(batch.deletedRecordIDs,
              (std::vector<std::string>{"device:gone", "device:gone", "device:tablet", "note:0"}));
    EXPECT_EQ(batch.cursor, "log:16");
    // The batch cursor is stored exactly once for the successful fetch.
    EXPECT_EQ(cursors.saves, (std::vector<std::optional<std::string>>{"log:16"}));
}

TEST_F(TransportTests, TheDatabaseCursorIsPassedOnUntouched) {
    // On the empty log the first fetch yields cursor log:0. Fetching from log:0 after one append
    // returns just that intent, with cursor log:1.
    transport.fetchChanges(std::nullopt);
    database.append(CloudKitRecordMapper::record(intentOf(sessionA, 2), at(12, 0)));
    const auto batch = transport.fetchChanges("log:0");
    EXPECT_EQ(batch.intents.size(), 1U);
    // Each cursor given to fetchChanges reaches the database unchanged, a null one included.
    EXPECT_EQ(database.fetchCursors,
              (std::vector<std::optional<std::string>>{std::nullopt, "log:0"}));

    // No cursor from the database: the stored one is removed.
    database.omitCursor = true;
    const auto empty = transport.fetchChanges("log:1");
    // With nothing new and no cursor, the batch equals a default PairingChangeBatch, and the store
    // records nullopt as the save that removes the cursor.
    EXPECT_EQ(empty, PairingChangeBatch{});
    EXPECT_EQ(cursors.saves,
              (std::vector<std::optional<std::string>>{"log:0", "log:1", std::nullopt}));
    // A missing cursor is not an error, so the state stays paired.
    EXPECT_EQ(transport.pairingState(), PairingState::paired);
}

TEST_F(TransportTests, OtherOperationsRunWhileTheDatabaseWorks) {
    // A publish in the middle of a fetch would deadlock if the transport held
    // its lock across the database call.
    database.duringFetch = [&] {
        // Cleared first so the hook runs only once.
        database.duringFetch = nullptr;
        transport.publish(makeDevice("mac", FocusDevicePlatform::macOS, at(9, 0)));
        // The nested publish succeeds and reads paired while the outer fetch is still in progress.
        EXPECT_EQ(transport.pairingState(), PairingState::paired);
    };
    const auto batch = transport.fetchChanges(std::nullopt);
    // The test expects the device published mid-fetch in this same batch.
    EXPECT_EQ(batch.devices.size(), 1U);
    // One subscription request in all: the nested publish does not subscribe again.
    EXPECT_EQ(database.subscriptionRequests.size(), 1U);
    EXPECT_EQ(transport.pairingState(), PairingState::paired);
}

TEST_F(TransportTests, TheMacAndThePhoneMeetThroughTheDatabase) {
    testing::TemporaryDirectory folder;
    // The mac keeps its cursor in a KeyValueFile under a temporary directory, exercising the
    // file-backed UserDefaultsCloudCursorStore, while the phone keeps the recording fake.
    KeyValueFile defaults(folder.path());
    UserDefaultsCloudCursorStore macCursors(defaults);
    // Distinct clocks, 10:00 and 10:01, stamp each side's saves.
    CloudKitPairingTransport macTransport(database, macCursors, [] { return at(10, 0); });
    CrossDeviceSessionCoordinator mac(macTransport, "mac-1");
    RecordingCursorStore phoneCursors;
    CloudKitPairingTransport phoneTransport(database, phoneCursors, [] { return at(10, 1); });
    CrossDeviceSessionCoordinator phone(phoneTransport, "phone-1");

    const auto session =
        makeIntent(sessionA, SyncedSessionMode::strict, at(10, 0), at(11, 0), 6, active, "mac-1");
    mac.publish(session, at(10, 0));
    // The phone's device record is published straight through its transport; the mac needs it
    // before it counts the phone as paired.
    phoneTransport.publish(makeDevice("phone-1", iOS, at(10, 1)));
    phone.refresh(at(10, 1));
    // The phone acknowledges the intent it fetched, writing an applied acknowledgement at the
    // session's revision 6.
    phone.acknowledge(phone.snapshot().intents.at(0), EnforcementResult::applied, at(10, 1));

    // Before refreshing, the mac knows no phone device, so the status is notPaired even though the
    // database holds every record.
    EXPECT_EQ(mac.protectionStatus("phone-1", sessionA, at(10, 2)),
              DeviceProtectionStatus::notPaired());
    mac.refresh(at(10, 2));
    // After the refresh the mac holds the device, the intent and a current applied
    // acknowledgement, so the phone is protected until the 11:00 end.
    EXPECT_EQ(mac.protectionStatus("phone-1", sessionA, at(10, 2)),
              DeviceProtectionStatus::protectedUntil(at(11, 0)));
    // The cursor kept in the coordinator's snapshot is the one its transport wrote to the
    // file-backed store.
    EXPECT_EQ(macCursors.load(), mac.snapshot().cursor);

    // The next refresh asks only for what changed since.
    database.remove("FocusDevice", "device:phone-1");
    const auto batch = mac.refresh(at(10, 3));
    // Only the deletion entry comes back, not the intent fetched earlier.
    EXPECT_EQ(batch.deletedRecordIDs, std::vector<std::string>{"device:phone-1"});
    EXPECT_TRUE(batch.intents.empty());
    // Applying device:phone-1 removes the phone, so the status drops back to notPaired.
    EXPECT_EQ(mac.protectionStatus("phone-1", sessionA, at(10, 3)),
              DeviceProtectionStatus::notPaired());
}

} // namespace
} // namespace kestrelane
