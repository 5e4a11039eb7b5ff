#pragma once

#include <QFuture>

namespace kestrelane {

class BackupActions;
class CrossDeviceBridge;
class ModelRuntime;
class PublishedState;

// The model's own work, not asked for by a user action: recovery when the
// window first shows, and the heartbeat that follows the clock, the state
// file and the hosts file while the app runs.
class HeartbeatAndRecovery {
public:
    HeartbeatAndRecovery(ModelRuntime& runtime, BackupActions& backups, CrossDeviceBridge& bridge);

    // Recovers the engines, publishes what they hold, then makes the day's
    // backup and tells the other devices about a running session.
    QFuture<void> recover();
    // While a heartbeat is still running, asking again returns that one.
    QFuture<void> heartbeat();

private:
    ModelRuntime& runtime_;
    PublishedState& state_;
    BackupActions& backups_;
    CrossDeviceBridge& bridge_;
    QFuture<void> heartbeatInFlight_;
};

} // namespace kestrelane
