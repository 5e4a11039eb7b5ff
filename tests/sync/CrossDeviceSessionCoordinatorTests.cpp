/*
 * Tests CrossDeviceSessionCoordinator over FakePairingTransport. The fake records what is sent and
 * returns queued batches, and it can fail its next call or call back mid-fetch. The coordinator
 * merges incoming records by identity and publishes through the transport. It also applies fetched
 * batches and keeps the transport's cursor for its next refresh. protectionStatus derives a
 * device's status for a session from devices, intents and acknowledgements at a given time.
 * Snapshots give the state sorted and can seed a new coordinator.
 */
#include "sync/CrossDeviceSessionCoordinator.h"
#include "tests/sync/FakePairingTransport.h"
#include "tests/sync/SyncTestRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelane {
namespace {

using testing::at;
using testing::FakePairingTransport;
using testing::makeAcknowledgement;
using testing::makeDevice;
using testing::makeIntent;
using testing::sessionA;
using testing::sessionB;

constexpr auto iOS = FocusDevicePlatform::iOS;
constexpr auto active = SyncedSessionState::active;
constexpr auto ended = SyncedSessionState::ended;

class CoordinatorTests : public ::testing::Test {
protected:
    FakePairingTransport transport;
    // The coordinator speaks for local device mac-1 through the shared fake transport.
    CrossDeviceSessionCoordinator coordinator{transport, "mac-1"};

    // A flexible session A from 10:00 to 11:00.
    static SyncedSessionIntent sessionAIntent(std::int64_t revision,
                                              SyncedSessionState state = active) {
        return makeIntent(sessionA, SyncedSessionMode::flexible, at(10, 0), at(11, 0), revision,
                          state);
    }
};

TEST_F(CoordinatorTests, DevicesGoByLastSeenAndATieTakesTheIncomingRecord) {
    // Devices merge by lastSeen: an equal time replaces the held record with the incoming one, and
    // an earlier time is ignored.
    coordinator.receive(makeDevice("phone", iOS, at(10, 0), "Old name"));
    coordinator.receive(makeDevice("phone", iOS, at(10, 0), "New name"));
    EXPECT_EQ(coordinator.snapshot().devices.at(0).name, "New name");

    coordinator.receive(makeDevice("phone", iOS, at(9, 59), "Earlier"));
    EXPECT_EQ(coordinator.snapshot().devices.at(0).name, "New name");

    // A later lastSeen replaces the whole record, platform included, leaving one device per id.
    coordinator.receive(makeDevice("phone", FocusDevicePlatform::macOS, at(10, 1), "Later"));
    EXPECT_EQ(coordinator.snapshot().devices,
              std::vector{makeDevice("phone", FocusDevicePlatform::macOS, at(10, 1), "Later")});
}

TEST_F(CoordinatorTests, AcknowledgementsGoByRevisionThenTime) {
    struct Case {
        const char* name;
        std::int64_t revision;
        Instant appliedAt;
        bool replaces;
    };
    // The held record is revision 5 at 10:00. A higher revision wins even when earlier, and a
    // lower one loses even when later. At equal revision an earlier time loses and an equal time
    // takes the incoming record.
    const Case cases[] = {
        {"same revision, earlier", 5, at(9, 59), false},
        {"same revision, same time", 5, at(10, 0), true},
        {"lower revision, later", 4, at(11, 0), false},
        {"higher revision, earlier", 6, at(9, 0), true},
    };
    for (const auto& c : cases) {
        CrossDeviceSessionCoordinator fresh(transport, "mac-1");
        const auto held = makeAcknowledgement(sessionA, "phone", 5, at(10, 0));
        // The incoming record differs in result and code, so the snapshot shows which one was
        // kept.
        const auto incoming = makeAcknowledgement(sessionA, "phone", c.revision, c.appliedAt,
                                                  EnforcementResult::failed, "incoming");
        fresh.receive(held);
        fresh.receive(incoming);
        EXPECT_EQ(fresh.snapshot().acknowledgements, std::vector{c.replaces ? incoming : held})
            << c.name;
    }
}

TEST_F(CoordinatorTests, PublishStoresAndSendsTheMergedIntent) {
    const auto strictEnded =
        makeIntent(sessionA, SyncedSessionMode::strict, at(10, 0), at(11, 0), 7, ended);
    // Published at 10:30, before the 11:00 end, the strict ended intent is merged into an active
    // one. That merged form, not the argument, is what both the transport and the snapshot hold.
    auto expected = strictEnded;
    expected.state = active;

    coordinator.publish(strictEnded, at(10, 30));
    EXPECT_EQ(transport.intents, std::vector{expected});
    EXPECT_EQ(coordinator.snapshot().intents, std::vector{expected});

    // A failed publish passes the transport's error on and keeps the merge.
    transport.failNext = true;
    const auto later =
        makeIntent(sessionA, SyncedSessionMode::strict, at(10, 0), at(11, 30), 9, active);
    EXPECT_THROW(coordinator.publish(later, at(10, 31)), FakePairingTransport::Failure);
    // The merge happens before sending: the snapshot holds the new intent even though the
    // transport threw, and the transport recorded nothing more.
    EXPECT_EQ(coordinator.snapshot().intents, std::vector{later});
    EXPECT_EQ(transport.intents.size(), 1U);
}

TEST_F(CoordinatorTests, AcknowledgePublishesItsOwnRecordEvenWhenANewerOneIsHeld) {
    const auto newer = makeAcknowledgement(sessionA, "mac-1", 9, at(10, 0));
    coordinator.receive(newer);

    // The built acknowledgement takes session and revision from the intent, the device mac-1 from
    // the coordinator, and the result, time and code as given.
    const auto built =
        coordinator.acknowledge(sessionAIntent(4), EnforcementResult::failed, at(10, 5), "E1");
    EXPECT_EQ(built, makeAcknowledgement(sessionA, "mac-1", 4, at(10, 5), EnforcementResult::failed,
                                         "E1"));
    EXPECT_EQ(transport.acknowledgements, std::vector{built});
    // The held revision 9 outranks the published revision 4, so the local store keeps revision 9
    // while the transport still received revision 4.
    EXPECT_EQ(coordinator.snapshot().acknowledgements, std::vector{newer});

    transport.failNext = true;
    EXPECT_THROW(coordinator.acknowledge(sessionAIntent(12), EnforcementResult::applied, at(10, 6)),
                 FakePairingTransport::Failure);
    // Revision 12 outranks 9 and is merged locally although sending failed.
    EXPECT_EQ(coordinator.snapshot().acknowledgements.at(0).appliedRevision, 12);
}

TEST_F(CoordinatorTests, ApplyRemovesOnlyDevicesAndDeletesLast) {
    coordinator.receive(makeDevice("kept", iOS, at(9, 0)));
    coordinator.receive(makeDevice("phone", iOS, at(9, 0)));
    coordinator.receive(sessionAIntent(4), at(10, 0));
    coordinator.receive(makeAcknowledgement(sessionA, "kept", 4, at(10, 1)));

    // The batch's device is merged before deletions run, so device:late removes it. Only an exact
    // device: prefix removes: Device:kept is ignored for its case and device:absent matches
    // nothing. Session and ack IDs, in either case, remove no intent or acknowledgement.
    coordinator.apply(
        PairingChangeBatch{
            .devices = {makeDevice("late", iOS, at(9, 5))},
            .deletedRecordIDs = {"device:phone", "Device:kept", "device:late", "device:absent",
                                 "session:" + sessionA.lowerText(),
                                 "ack:" + sessionA.lowerText() + ":kept",
                                 "session:" + sessionA.text()},
        },
        at(10, 2));
    const auto snapshot = coordinator.snapshot();
    ASSERT_EQ(snapshot.devices.size(), 1U);
    EXPECT_EQ(snapshot.devices[0].id, "kept");
    EXPECT_EQ(snapshot.intents.size(), 1U);
    EXPECT_EQ(snapshot.acknowledgements.size(), 1U);
}

TEST_F(CoordinatorTests, ApplyMergesIntentsWithTheGivenTime) {
    // apply takes the time used to merge intents, as receive(intent, time) does.
    coordinator.apply(PairingChangeBatch{.intents = {sessionAIntent(4), sessionAIntent(3, ended)}},
                      at(11, 0));
    // Revision 4 wins over 3, and at 11:00 it has run out.
    EXPECT_EQ(coordinator.snapshot().intents, std::vector{sessionAIntent(4, ended)});
}

TEST_F(CoordinatorTests, RefreshHandsBackTheCursorAndTakesTheNextOne) {
    transport.batches = {
        PairingChangeBatch{.devices = {makeDevice("phone", iOS, at(9, 0))}, .cursor = "c1"},
        PairingChangeBatch{}, // no cursor: the next fetch asks for everything
        PairingChangeBatch{.cursor = "c3"},
    };
    // The first refresh sends nullopt, the initial cursor, and stores c1 from the reply.
    const auto first = coordinator.refresh(at(10, 0));
    EXPECT_EQ(first.cursor, "c1");
    // The second refresh sends c1 and gets a batch without a cursor, which clears the stored one.
    // The third sends nullopt and stores c3, and the fourth sends c3.
    coordinator.refresh(at(10, 0));
    coordinator.refresh(at(10, 0));
    coordinator.refresh(at(10, 0));
    EXPECT_EQ(transport.fetchCursors,
              (std::vector<std::optional<std::string>>{std::nullopt, "c1", std::nullopt, "c3"}));
    // Batches without devices leave the phone from the first batch in place.
    EXPECT_EQ(coordinator.snapshot().devices.size(), 1U);
}

TEST_F(CoordinatorTests, AFailedRefreshChangesNothing) {
    // Seeded from a snapshot so that cursor c7 and all three record kinds exist before the
    // failure.
    CrossDeviceSessionCoordinator seeded(
        transport, "mac-1",
        CrossDeviceCoordinatorSnapshot{
            .devices = {makeDevice("phone", iOS, at(9, 0))},
            .intents = {sessionAIntent(4)},
            .acknowledgements = {makeAcknowledgement(sessionA, "phone", 4, at(10, 1))},
            .cursor = "c7",
        });
    const auto before = seeded.snapshot();
    transport.failNext = true;
    // The queued batch would delete the phone and move the cursor; the failed fetch must apply
    // none of it.
    transport.batches = {PairingChangeBatch{.deletedRecordIDs = {"device:phone"}, .cursor = "c8"}};
    EXPECT_THROW(seeded.refresh(at(10, 2)), FakePairingTransport::Failure);
    EXPECT_EQ(seeded.snapshot(), before);
    // The fetch was still attempted, with the stored cursor.
    EXPECT_EQ(transport.fetchCursors, (std::vector<std::optional<std::string>>{"c7"}));
}

TEST_F(CoordinatorTests, OtherOperationsRunWhileARefreshWaits) {
    transport.batches = {PairingChangeBatch{.cursor = "c1"}};
    // The transport calls back into the coordinator in the middle of the
    // fetch; this would deadlock if the coordinator held its lock meanwhile.
    transport.duringFetch = [&] {
        coordinator.receive(makeDevice("phone", iOS, at(9, 0)));
        // Mid-fetch the cursor is still unset; it is taken only after the fetch returns.
        EXPECT_EQ(coordinator.snapshot().cursor, std::nullopt);
    };
    coordinator.refresh(at(10, 0));
    // Applying the batch afterwards keeps the device received during the fetch and stores c1.
    EXPECT_EQ(coordinator.snapshot().devices.size(), 1U);
    EXPECT_EQ(coordinator.snapshot().cursor, "c1");
}

TEST_F(CoordinatorTests, ProtectionStatusRulesApplyInOrder) {
    const auto strictUntil11 =
        makeIntent(sessionA, SyncedSessionMode::strict, at(10, 0), at(11, 0), 4, active);
    struct Case {
        const char* name;
        std::optional<PairedDevice> device;
        std::optional<SyncedSessionIntent> intent;
        std::optional<EnforcementAcknowledgement> acknowledgement;
        Instant now;
        DeviceProtectionStatus expected;
    };
    const auto phone = makeDevice("phone", iOS, at(9, 0));
    // Named mac but with id phone, showing that protectionStatus matches a device by id whatever
    // its platform.
    const auto mac = makeDevice("phone", FocusDevicePlatform::macOS, at(9, 0));
    const auto applied4 = makeAcknowledgement(sessionA, "phone", 4, at(10, 1));
    const auto applied = [](std::int64_t revision, EnforcementResult result,
                            std::optional<std::string> code = {}) {
        return makeAcknowledgement(sessionA, "phone", revision, at(10, 1), result, std::move(code));
    };
    // An unknown device gives notPaired before anything else, and a missing intent waits. An end
    // time equal to now or an ended state gives expired even with a current applied
    // acknowledgement. A missing or older acknowledgement waits. A current or newer one maps its
    // result, and failed carries its code.
    const Case cases[] = {
        {"unknown device, even for an expired session", std::nullopt, sessionAIntent(5, ended),
         applied4, at(12, 0), DeviceProtectionStatus::notPaired()},
        {"any known device counts", mac, strictUntil11, applied4, at(10, 30),
         DeviceProtectionStatus::protectedUntil(at(11, 0))},
        {"no intent", phone, std::nullopt, applied4, at(10, 30),
         DeviceProtectionStatus::waitingForIPhone()},
        {"end time equal to now, even when applied", phone, strictUntil11, applied4, at(11, 0),
         DeviceProtectionStatus::expired()},
        {"ended one revision after the applied one", phone, sessionAIntent(5, ended), applied4,
         at(10, 30), DeviceProtectionStatus::expired()},
        {"no acknowledgement", phone, strictUntil11, std::nullopt, at(10, 30),
         DeviceProtectionStatus::waitingForIPhone()},
        {"acknowledged an older revision", phone, strictUntil11,
         applied(3, EnforcementResult::applied), at(10, 30),
         DeviceProtectionStatus::waitingForIPhone()},
        {"applied", phone, strictUntil11, applied4, at(10, 59, 59.9),
         DeviceProtectionStatus::protectedUntil(at(11, 0))},
        {"a newer revision counts as current", phone, strictUntil11,
         applied(5, EnforcementResult::applied), at(10, 30),
         DeviceProtectionStatus::protectedUntil(at(11, 0))},
        {"authorization required", phone, strictUntil11,
         applied(4, EnforcementResult::authorizationRequired), at(10, 30),
         DeviceProtectionStatus::authorizationRequired()},
        {"profile missing", phone, strictUntil11, applied(4, EnforcementResult::profileMissing),
         at(10, 30), DeviceProtectionStatus::profileMissing()},
        {"entitlement missing", phone, strictUntil11,
         applied(4, EnforcementResult::entitlementMissing), at(10, 30),
         DeviceProtectionStatus::entitlementMissing()},
        {"failed without a code", phone, strictUntil11, applied(4, EnforcementResult::failed),
         at(10, 30), DeviceProtectionStatus::failed(std::nullopt)},
        {"failed with a code", phone, strictUntil11, applied(4, EnforcementResult::failed, "E7"),
         at(10, 30), DeviceProtectionStatus::failed("E7")},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh coordinator; intents are merged at 10:00 and the status is
        // asked at the case's own time.
        CrossDeviceSessionCoordinator fresh(transport, "mac-1");
        if (c.device) {
            fresh.receive(*c.device);
        }
        if (c.intent) {
            fresh.receive(*c.intent, at(10, 0));
        }
        if (c.acknowledgement) {
            fresh.receive(*c.acknowledgement);
        }
        EXPECT_EQ(fresh.protectionStatus("phone", sessionA, c.now), c.expected) << c.name;
    }
}

TEST_F(CoordinatorTests, SnapshotIsSortedAndRestoresTheSameState) {
    // Devices sort by the byte order of their ids, so upper-case B comes before a and b.
    coordinator.receive(makeDevice("b", iOS, at(9, 0)));
    coordinator.receive(makeDevice("B", iOS, at(9, 0)));
    coordinator.receive(makeDevice("a", iOS, at(9, 0)));
    coordinator.receive(
        makeIntent(sessionA, SyncedSessionMode::flexible, at(10, 0), at(11, 0), 1, active),
        at(10, 0));
    coordinator.receive(
        makeIntent(sessionB, SyncedSessionMode::flexible, at(10, 0), at(11, 0), 1, active),
        at(10, 0));
    coordinator.receive(makeAcknowledgement(sessionA, "z", 1, at(10, 0)));
    coordinator.receive(makeAcknowledgement(sessionA, "a", 1, at(10, 0)));
    coordinator.receive(makeAcknowledgement(sessionB, "z", 1, at(10, 0)));

    const auto snapshot = coordinator.snapshot();
    std::vector<std::string> order;
    for (const auto& device : snapshot.devices) {
        order.push_back(device.id);
    }
    // Intents sort by session text, which puts session B first; acknowledgements sort by id(),
    // session first and then device.
    for (const auto& intent : snapshot.intents) {
        order.push_back(intent.sessionID.text());
    }
    for (const auto& acknowledgement : snapshot.acknowledgements) {
        order.push_back(acknowledgement.id());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "b", sessionB.text(), sessionA.text(),
                                               sessionB.text() + ":z", sessionA.text() + ":a",
                                               sessionA.text() + ":z"}));

    // Seeding a coordinator from the snapshot and taking a snapshot again gives an equal value.
    CrossDeviceSessionCoordinator restored(transport, "mac-1", snapshot);
    EXPECT_EQ(restored.snapshot(), snapshot);
}

TEST_F(CoordinatorTests, ASnapshotThatRepeatsAnIdentityKeepsTheFirstRecord) {
    // The second device has a later lastSeen and the second intent a higher revision, and either
    // would win a merge. Yet restoring keeps the first of each, so a snapshot is loaded without
    // merging.
    CrossDeviceSessionCoordinator restored(
        transport, "mac-1",
        CrossDeviceCoordinatorSnapshot{
            .devices = {makeDevice("phone", iOS, at(9, 0), "first"),
                        makeDevice("phone", iOS, at(9, 5), "second")},
            .intents = {sessionAIntent(1), sessionAIntent(2)},
        });
    const auto snapshot = restored.snapshot();
    EXPECT_EQ(snapshot.devices, std::vector{makeDevice("phone", iOS, at(9, 0), "first")});
    EXPECT_EQ(snapshot.intents, std::vector{sessionAIntent(1)});
}

} // namespace
} // namespace kestrelane
