#pragma once

#include "core/support/Instant.h"
#include "core/support/Uuid.h"
#include "sync/CrossDeviceCoordinatorSnapshot.h"
#include "sync/DeviceProtectionStatus.h"
#include "sync/EnforcementAcknowledgement.h"
#include "sync/PairedDevice.h"
#include "sync/PairingChangeBatch.h"
#include "sync/PairingTransport.h"
#include "sync/SyncedSessionIntent.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kestrelane {

// This device's in-memory view of the pairing: the devices it knows, the
// latest version of each session intent and each device's latest
// acknowledgement of each session. It publishes through a transport, folds
// fetched changes in with fixed merge rules, and tells whether a device
// protects a session. Nothing is kept on disk; snapshot() hands the state out.
//
// Operations may be called from several threads. Each runs its state change
// alone under the coordinator's lock, in one uninterrupted step, and the lock
// is never held while the transport works, so other operations run during
// that wait: publish and acknowledge change the state before they call the
// transport; refresh reads the cursor before the fetch and applies the batch
// and replaces the cursor together after it (of two overlapping refreshes, the
// one that finishes last sets the cursor).
class CrossDeviceSessionCoordinator {
public:
    // `transport` must outlive the coordinator. A snapshot that repeats an
    // identity within a list keeps the first record of that identity.
    CrossDeviceSessionCoordinator(PairingTransport& transport, std::string localDeviceID,
                                  const CrossDeviceCoordinatorSnapshot& snapshot = {});

    CrossDeviceSessionCoordinator(const CrossDeviceSessionCoordinator&) = delete;
    CrossDeviceSessionCoordinator& operator=(const CrossDeviceSessionCoordinator&) = delete;

    // Merges the intent (as receive does) and publishes the merged version.
    // The merged version stays held when the transport fails; its error
    // passes on unchanged.
    void publish(const SyncedSessionIntent& intent, Instant now);

    // Merges the intent with the held version of its session by the session
    // intent rule and returns the version now held.
    SyncedSessionIntent receive(const SyncedSessionIntent& intent, Instant now);
    // Keeps the held device when it was seen strictly later; otherwise the
    // incoming record replaces it (equal times: the incoming one wins).
    void receive(const PairedDevice& device);
    // Keeps the held acknowledgement when its applied revision is higher, or
    // equal with a strictly later time; otherwise the incoming one replaces it.
    void receive(const EnforcementAcknowledgement& acknowledgement);

    // Records this device's acknowledgement of the intent and publishes it
    // (also when a held acknowledgement of a higher revision was kept).
    // Returns the acknowledgement built; a transport error passes on and what
    // was stored stays.
    EnforcementAcknowledgement acknowledge(const SyncedSessionIntent& intent,
                                           EnforcementResult result, Instant appliedAt,
                                           std::optional<std::string> errorCode = std::nullopt);

    DeviceProtectionStatus protectionStatus(const std::string& deviceID, const Uuid& sessionID,
                                            Instant now) const;

    // Folds a batch in: devices, intents, acknowledgements in list order, then
    // the "device:" deletions (other deleted identifiers are ignored).
    void apply(const PairingChangeBatch& batch, Instant now);

    // Fetches the changes since the held cursor, applies them, takes the
    // batch's cursor (also an absent one) and returns the batch. A failed fetch
    // changes nothing and passes its error on.
    PairingChangeBatch refresh(Instant now);

    // Devices by id, intents by session UUID text, acknowledgements by
    // identity, all ascending; and the cursor.
    CrossDeviceCoordinatorSnapshot snapshot() const;

private:
    SyncedSessionIntent receiveLocked(const SyncedSessionIntent& intent, Instant now);
    void receiveLocked(const PairedDevice& device);
    void receiveLocked(const EnforcementAcknowledgement& acknowledgement);
    void applyLocked(const PairingChangeBatch& batch, Instant now);

    PairingTransport& transport_;
    const std::string localDeviceID_;

    mutable std::mutex mutex_;
    // Ordered maps: a Uuid's byte order is the order of its upper-case text,
    // and byte order of UTF-8 is scalar-value order, so snapshots come sorted.
    std::map<std::string, PairedDevice> devices_;
    std::map<Uuid, SyncedSessionIntent> intents_;
    std::map<std::string, EnforcementAcknowledgement> acknowledgements_;
    std::optional<std::string> cursor_;
};

} // namespace kestrelane
