// The cross-device bridge.

#include "app/CrossDeviceBridge.h"

#include "app/ModelRuntime.h"
#include "sync/CrossDeviceSessionCoordinator.h"
#include "sync/PairingViewModel.h"
#include "sync/SessionIntentRevision.h"

namespace kestrelane {

CrossDeviceBridge::CrossDeviceBridge(ModelRuntime& runtime)
    : runtime_(runtime), state_(runtime.state()), shortTimeFormatter_(runtime.calendar()) {
    // Whether a coordinator exists, and the device id, are read once here. When `services()` gives
    // null both keep their defaults: no coordinator and no id.
    if (const AppServices* services = runtime.services()) {
        hasCrossDeviceCoordinator_ = services->crossDeviceCoordinator != nullptr;
        syncDeviceID_ = services->syncDeviceID;
    }
}

Uuid CrossDeviceBridge::restrictionProfileID() {
    // Parsed from a fixed literal, so every intent carries the same profile id.
    return *Uuid::parse("7D41C2E8-0000-4000-8000-000000000001");
}

PairingViewModel CrossDeviceBridge::pairedDevicesPresentation() const {
    PairingViewModel::Inputs inputs;
    // Without a coordinator the pairing state shown is `waitingForICloud`, whatever was published.
    inputs.pairingState =
        hasCrossDeviceCoordinator_ ? state_.pairingState() : PairingState::waitingForICloud;
    inputs.devices = state_.pairedDevices();
    inputs.protectionStatuses = state_.pairedDeviceProtection();
    // The session mode is set only while a session runs; otherwise it keeps the default of
    // `Inputs`.
    if (const auto& session = state_.blockingSessions().activeSession) {
        inputs.sessionMode = session->mode == SessionMode::strict ? SyncedSessionMode::strict
                                                                  : SyncedSessionMode::flexible;
    }
    inputs.now = state_.now();
    // Without a coordinator the app pairs nothing: the page says so rather
    // than wait for an account this system does not have.
    inputs.pairingAvailable = hasCrossDeviceCoordinator_;
    return PairingViewModel::make(inputs, shortTimeFormatter_);
}

SyncedSessionIntent CrossDeviceBridge::intentFor(const BlockSession& session,
                                                 SyncedSessionState state) const {
    // The revision is the one `syncSessionTransition` last computed. A missing device id becomes
    // an empty string.
    return SyncedSessionIntent{
        .sessionID = session.id,
        .profileID = restrictionProfileID(),
        .mode = session.mode == SessionMode::strict ? SyncedSessionMode::strict
                                                    : SyncedSessionMode::flexible,
        .startedAt = session.startedAt,
        .endsAt = session.endsAt,
        .revision = syncRevision_,
        .state = state,
        .sourceDeviceID = syncDeviceID_.value_or(std::string()),
    };
}

namespace {

using ProtectionTable = std::map<std::string, DeviceProtectionStatus>;

// The protection of every phone of the coordinator's snapshot for one session.
ProtectionTable protectionStatuses(const CrossDeviceSessionCoordinator& coordinator,
                                   const Uuid& sessionID, Instant now) {
    ProtectionTable table;
    for (const PairedDevice& device : coordinator.snapshot().devices) {
        // Only iOS devices are entered; a device id listed twice keeps its last status.
        if (device.platform == FocusDevicePlatform::iOS) {
            table.insert_or_assign(device.id,
                                   coordinator.protectionStatus(device.id, sessionID, now));
        }
    }
    return table;
}

} // namespace

// A session becomes the last synced one and is published as active. None means the last synced
// session ended, and it is published as ended; if no session was ever synced there is nothing to
// end. The last session is kept after its end, so another none publishes ended again with the same
// revision.
QFuture<void> CrossDeviceBridge::syncSessionTransition(std::optional<BlockSession> session) {
    SyncedSessionState state = SyncedSessionState::active;
    if (session) {
        lastSyncedSession_ = session;
    } else {
        if (!lastSyncedSession_) {
            return finishedFuture();
        }
        state = SyncedSessionState::ended;
    }
    const BlockSession& subject = *lastSyncedSession_;
    // The revision is stored even when nothing is published below (no coordinator or no device
    // id), because `intentFor` reads it from the member.
    syncRevision_ = SessionIntentRevision::value(subject.startedAt, state);
    if (!hasCrossDeviceCoordinator_ || !syncDeviceID_) {
        return finishedFuture();
    }
    const SyncedSessionIntent intent = intentFor(subject, state);
    // `now` is read from the published state when the action is called, not when the core job
    // runs.
    const Instant now = state_.now();
    return runtime_.onCore(
        [intent, now](AppServices& s) {
            try {
                s.crossDeviceCoordinator->publish(intent, now);
            } catch (const std::exception&) {
                // Dropped: the phones' statuses are refreshed all the same.
            }
            // The table built here replaces the published statuses on the GUI side, even when
            // publishing failed.
            return protectionStatuses(*s.crossDeviceCoordinator, intent.sessionID, now);
        },
        [this](ProtectionTable table) { state_.setPairedDeviceProtection(std::move(table)); });
}

QFuture<void> CrossDeviceBridge::refreshPairedProtection() {
    // Without a coordinator the published pairing data is reset with no core work: waiting state,
    // no devices.
    if (!hasCrossDeviceCoordinator_) {
        state_.setPairingState(PairingState::waitingForICloud);
        state_.setPairedDevices({});
        return finishedFuture();
    }
    std::optional<Uuid> sessionID;
    // The active session comes first, then the last synced one, so the phones' status for a
    // session that just ended still shows. With neither, the statuses are cleared.
    if (const auto& active = state_.blockingSessions().activeSession) {
        sessionID = active->id;
    } else if (lastSyncedSession_) {
        sessionID = lastSyncedSession_->id;
    }
    const Instant now = state_.now();
    struct Refreshed {
        bool refreshed = false;
        std::vector<PairedDevice> phones;
        std::optional<ProtectionTable> statuses;
    };
    return runtime_.onCore(
        [now, sessionID](AppServices& s) {
            Refreshed r;
            try {
                s.crossDeviceCoordinator->refresh(now);
                // Set only when `refresh` did not throw, and it alone decides between paired and
                // offline.
                r.refreshed = true;
            } catch (const std::exception&) {
                // Shown as offline; the held snapshot still lists the phones.
            }
            for (const PairedDevice& device : s.crossDeviceCoordinator->snapshot().devices) {
                if (device.platform == FocusDevicePlatform::iOS) {
                    r.phones.push_back(device);
                }
            }
            if (sessionID) {
                r.statuses = protectionStatuses(*s.crossDeviceCoordinator, *sessionID, now);
            }
            return r;
        },
        [this](Refreshed r) {
            state_.setPairingState(r.refreshed ? PairingState::paired : PairingState::offline);
            state_.setPairedDevices(std::move(r.phones));
            // With no session id, the published statuses become an empty table.
            state_.setPairedDeviceProtection(r.statuses ? std::move(*r.statuses)
                                                        : ProtectionTable{});
        });
}

} // namespace kestrelane
