#pragma once

#include "core/model/BlockSession.h"
#include "sync/ShortTimeFormatter.h"
#include "sync/SyncedSessionIntent.h"

#include <QFuture>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrelane {

class ModelRuntime;
class PublishedState;
class Uuid;
struct PairingViewModel;

// The bridge between this computer's blocking sessions and the user's other
// devices: it publishes each session transition as a session intent and shows
// the paired phones and their protection. Without a cross-device coordinator
// (the app as built) the devices page waits for the cloud.
class CrossDeviceBridge {
public:
    explicit CrossDeviceBridge(ModelRuntime& runtime);

    // The identifier every session intent names as its restriction profile.
    static Uuid restrictionProfileID();

    // A session started (`session`) or the last one ended (none).
    QFuture<void> syncSessionTransition(std::optional<BlockSession> session);
    // The paired phones and their protection for the current or last session.
    QFuture<void> refreshPairedProtection();

    // What the devices page shows.
    PairingViewModel pairedDevicesPresentation() const;

    // The record of the last session transition.
    const std::optional<BlockSession>& lastSyncedSession() const { return lastSyncedSession_; }

private:
    SyncedSessionIntent intentFor(const BlockSession& session, SyncedSessionState state) const;

    ModelRuntime& runtime_;
    PublishedState& state_;
    std::optional<BlockSession> lastSyncedSession_;
    std::int64_t syncRevision_ = 0;
    bool hasCrossDeviceCoordinator_ = false;
    std::optional<std::string> syncDeviceID_;
    ShortTimeFormatter shortTimeFormatter_;
};

} // namespace kestrelane
