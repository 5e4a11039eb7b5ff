/*
 * Keeps this device's merged view of devices, session intents and acknowledgements in three
 * ordered maps behind one mutex. Each public operation takes the lock and calls a Locked helper
 * that expects it to be held. receive and apply merge incoming records by per-type rules; publish
 * and acknowledge merge first and call the transport only after the lock is released. refresh
 * fetches without the lock, then applies the batch and stores its cursor under it.
 * protectionStatus reads all three maps to work out one device's status for one session.
 */
#include "sync/CrossDeviceSessionCoordinator.h"

#include "sync/SessionIntentReducer.h"

#include <string_view>

namespace kestrelane {

namespace {

// Only deletions whose identifier starts with this text are acted on. What follows the prefix is
// the device id, the key used in devices_.
constexpr std::string_view devicePrefix = "device:";

// Copies the values in key order. The maps are ordered, so the snapshot lists come out sorted by
// key.
template <class Map>
auto valuesOf(const Map& map) {
    std::vector<typename Map::mapped_type> values;
    values.reserve(map.size());
    for (const auto& [key, value] : map) {
        values.push_back(value);
    }
    return values;
}

} // namespace

CrossDeviceSessionCoordinator::CrossDeviceSessionCoordinator(
    PairingTransport& transport, std::string localDeviceID,
    const CrossDeviceCoordinatorSnapshot& snapshot)
    : transport_(transport), localDeviceID_(std::move(localDeviceID)), cursor_(snapshot.cursor) {
    // emplace keeps the first record of a repeated identity.
    for (const auto& device : snapshot.devices) {
        devices_.emplace(device.id, device);
    }
    for (const auto& intent : snapshot.intents) {
        intents_.emplace(intent.sessionID, intent);
    }
    for (const auto& acknowledgement : snapshot.acknowledgements) {
        acknowledgements_.emplace(acknowledgement.id(), acknowledgement);
    }
}

SyncedSessionIntent CrossDeviceSessionCoordinator::receiveLocked(const SyncedSessionIntent& intent,
                                                                 Instant now) {
    // The held version is copied out because insert_or_assign below replaces the entry that `held`
    // points to.
    const auto held = intents_.find(intent.sessionID);
    const std::optional<SyncedSessionIntent> local =
        held == intents_.end() ? std::nullopt : std::optional(held->second);
    SyncedSessionIntent resolved = SessionIntentReducer::resolve(local, intent, now);
    intents_.insert_or_assign(intent.sessionID, resolved);
    return resolved;
}

void CrossDeviceSessionCoordinator::receiveLocked(const PairedDevice& device) {
    const auto held = devices_.find(device.id);
    if (held != devices_.end() && held->second.lastSeenAt > device.lastSeenAt) {
        return;
    }
    devices_.insert_or_assign(device.id, device);
}

void CrossDeviceSessionCoordinator::receiveLocked(
    const EnforcementAcknowledgement& acknowledgement) {
    // protectionStatus looks acknowledgements up by acknowledgementIdentity(sessionID, deviceID),
    // so this key only finds them if id() gives the same text.
    std::string identity = acknowledgement.id();
    const auto held = acknowledgements_.find(identity);
    if (held != acknowledgements_.end()) {
        const EnforcementAcknowledgement& current = held->second;
        // Example: held revision 3 applied at t=5. An incoming revision 3 applied at t=7 replaces
        // it. An incoming revision 2 is dropped whatever its time. An incoming revision 3 applied
        // at t=5 also replaces it.
        if (current.appliedRevision > acknowledgement.appliedRevision ||
            (current.appliedRevision == acknowledgement.appliedRevision &&
             current.appliedAt > acknowledgement.appliedAt)) {
            return;
        }
    }
    acknowledgements_.insert_or_assign(std::move(identity), acknowledgement);
}

void CrossDeviceSessionCoordinator::applyLocked(const PairingChangeBatch& batch, Instant now) {
    for (const auto& device : batch.devices) {
        receiveLocked(device);
    }
    for (const auto& intent : batch.intents) {
        receiveLocked(intent, now);
    }
    for (const auto& acknowledgement : batch.acknowledgements) {
        receiveLocked(acknowledgement);
    }
    // Deletions come last, so a device both delivered and deleted is gone.
    // Intents and acknowledgements are never removed.
    for (const auto& recordID : batch.deletedRecordIDs) {
        // Example: "device:d1" erases the key "d1". A "session:..." or "ack:..." identifier
        // matches no branch and is skipped.
        if (std::string_view(recordID).starts_with(devicePrefix)) {
            devices_.erase(recordID.substr(devicePrefix.size()));
        }
    }
}

void CrossDeviceSessionCoordinator::publish(const SyncedSessionIntent& intent, Instant now) {
    // Filled inside the lock scope, so the transport call below runs without the lock and sends
    // the merged version, not the caller's.
    SyncedSessionIntent merged;
    {
        const std::lock_guard lock(mutex_);
        merged = receiveLocked(intent, now);
    }
    transport_.publish(merged);
}

SyncedSessionIntent CrossDeviceSessionCoordinator::receive(const SyncedSessionIntent& intent,
                                                           Instant now) {
    const std::lock_guard lock(mutex_);
    return receiveLocked(intent, now);
}

void CrossDeviceSessionCoordinator::receive(const PairedDevice& device) {
    const std::lock_guard lock(mutex_);
    receiveLocked(device);
}

void CrossDeviceSessionCoordinator::receive(const EnforcementAcknowledgement& acknowledgement) {
    const std::lock_guard lock(mutex_);
    receiveLocked(acknowledgement);
}

EnforcementAcknowledgement
CrossDeviceSessionCoordinator::acknowledge(const SyncedSessionIntent& intent,
                                           EnforcementResult result, Instant appliedAt,
                                           std::optional<std::string> errorCode) {
    // Records the intent's revision. protectionStatus counts this acknowledgement only while no
    // newer revision of the session is held.
    const EnforcementAcknowledgement acknowledgement{
        .schemaVersion = focusSyncSchemaVersion,
        .sessionID = intent.sessionID,
        .deviceID = localDeviceID_,
        .appliedRevision = intent.revision,
        .appliedAt = appliedAt,
        .result = result,
        .errorCode = std::move(errorCode),
    };
    {
        const std::lock_guard lock(mutex_);
        // Goes through the acknowledgement merge rule, so a held acknowledgement can win; the one
        // built here is still published and returned either way.
        receiveLocked(acknowledgement);
    }
    transport_.publish(acknowledgement);
    return acknowledgement;
}

DeviceProtectionStatus CrossDeviceSessionCoordinator::protectionStatus(const std::string& deviceID,
                                                                       const Uuid& sessionID,
                                                                       Instant now) const {
    const std::lock_guard lock(mutex_);
    // The checks run in a fixed order. An unknown device is notPaired even when an intent for the
    // session is held, and a missing intent is waitingForIPhone before any expiry check.
    if (!devices_.contains(deviceID)) {
        return DeviceProtectionStatus::notPaired();
    }
    const auto intent = intents_.find(sessionID);
    if (intent == intents_.end()) {
        return DeviceProtectionStatus::waitingForIPhone();
    }
    const SyncedSessionIntent& current = intent->second;
    // !(now < endsAt) makes the end instant itself count as expired. Example: endsAt 10:00 and now
    // 10:00 gives expired; now 09:59 moves on to the acknowledgement check.
    if (current.state != SyncedSessionState::active || !(now < current.endsAt)) {
        return DeviceProtectionStatus::expired();
    }
    const auto acknowledgement =
        acknowledgements_.find(acknowledgementIdentity(sessionID, deviceID));
    // An acknowledgement of an older revision also counts as waiting. Example: applied revision 2
    // while the held intent is at revision 3.
    if (acknowledgement == acknowledgements_.end() ||
        acknowledgement->second.appliedRevision < current.revision) {
        return DeviceProtectionStatus::waitingForIPhone();
    }
    switch (acknowledgement->second.result) {
    case EnforcementResult::applied:
        return DeviceProtectionStatus::protectedUntil(current.endsAt);
    case EnforcementResult::authorizationRequired:
        return DeviceProtectionStatus::authorizationRequired();
    case EnforcementResult::profileMissing:
        return DeviceProtectionStatus::profileMissing();
    case EnforcementResult::entitlementMissing:
        return DeviceProtectionStatus::entitlementMissing();
    case EnforcementResult::failed:
        return DeviceProtectionStatus::failed(acknowledgement->second.errorCode);
    }
    // Reached only for a result value outside the listed enumerators, which is treated as failed
    // with the acknowledgement's error code.
    return DeviceProtectionStatus::failed(acknowledgement->second.errorCode);
}

void CrossDeviceSessionCoordinator::apply(const PairingChangeBatch& batch, Instant now) {
    const std::lock_guard lock(mutex_);
    applyLocked(batch, now);
}

PairingChangeBatch CrossDeviceSessionCoordinator::refresh(Instant now) {
    std::optional<std::string> cursor;
    {
        const std::lock_guard lock(mutex_);
        // The cursor is copied under the lock, and the fetch below runs without it, so other
        // operations go on during the wait.
        cursor = cursor_;
    }
    // If the fetch throws, nothing below runs, so the maps and the cursor stay as they were.
    PairingChangeBatch batch = transport_.fetchChanges(cursor);
    const std::lock_guard lock(mutex_);
    applyLocked(batch, now);
    // Replaced even when the batch's cursor is absent; that absent cursor is what the next refresh
    // hands to the transport.
    cursor_ = batch.cursor;
    return batch;
}

CrossDeviceCoordinatorSnapshot CrossDeviceSessionCoordinator::snapshot() const {
    const std::lock_guard lock(mutex_);
    // All three lists and the cursor are copied under one lock, so the snapshot never mixes states
    // from before and after a concurrent change.
    return CrossDeviceCoordinatorSnapshot{
        .devices = valuesOf(devices_),
        .intents = valuesOf(intents_),
        .acknowledgements = valuesOf(acknowledgements_),
        .cursor = cursor_,
    };
}

} // namespace kestrelane
