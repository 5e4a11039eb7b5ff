// Recovery and the heartbeat.

#include "HeartbeatAndRecovery.h"

#include "BackupActions.h"
#include "BlockingActions.h"
#include "CrossDeviceBridge.h"
#include "ModelRuntime.h"
#include "PromptBackoffRunner.h"
#include "blocking/SessionEngine.h"
#include "planning/FocusCoordinator.h"
#include "store/TaskStore.h"

namespace kestrelane {

HeartbeatAndRecovery::HeartbeatAndRecovery(ModelRuntime& runtime, BackupActions& backups,
                                           CrossDeviceBridge& bridge)
    : runtime_(runtime), state_(runtime.state()), backups_(backups), bridge_(bridge) {}

QFuture<void> HeartbeatAndRecovery::recover() {
    const Instant now = runtime_.advanceClock();
    if (!runtime_.hasStorage()) {
        return bridge_.refreshPairedProtection();
    }
    struct Recovered {
        std::optional<std::string> protectionError;
        std::optional<Uuid> firstGroupID;
        TaskStoreSnapshot snapshot;
        std::optional<BlockSession> activeSession;
    };
    // The bridge's steps follow the published recovery, each awaited in turn.
    auto session = std::make_shared<std::optional<BlockSession>>();
    auto recovered = runtime_.onCore(
        [now](AppServices& s) {
            s.focusCoordinator->recover(now);
            auto protectionError = BlockingActions::protectionError(s);
            auto groupID = BlockingActions::firstGroupID(s);
            auto snapshot = s.taskStore->snapshot();
            return Recovered{std::move(protectionError), groupID, std::move(snapshot),
                             s.blockingSessions->activeSession()};
        },
        [this, session](Recovered r) {
            state_.setProtectionError(std::move(r.protectionError));
            state_.setSelectedGroupID(r.firstGroupID);
            state_.setTaskSnapshot(std::move(r.snapshot));
            *session = std::move(r.activeSession);
        });
    // Then the day's backup, a copy of the whole file: the pages lay out the
    // tasks meanwhile.
    auto backedUp = andThen(recovered, &runtime_.context(), [this, now] {
        return runtime_.onCore([now](AppServices& s) { return BackupActions::dailyBackup(s, now); },
                               [this](std::optional<Outcome<std::filesystem::path>> backup) {
                                   // Without data yet, the day's backup is made by the
                                   // first heartbeat that finds the state file.
                                   backups_.receiveDailyBackup(std::move(backup));
                               });
    });
    auto synced = andThen(backedUp, &runtime_.context(), [this, session] {
        return *session ? bridge_.syncSessionTransition(*session) : finishedFuture();
    });
    return andThen(synced, &runtime_.context(),
                   [this] { return bridge_.refreshPairedProtection(); });
}

QFuture<void> HeartbeatAndRecovery::heartbeat() {
    if (!heartbeatInFlight_.isFinished()) {
        return heartbeatInFlight_;
    }
    const Instant now = runtime_.clock()();
    state_.setNow(now);
    if (!runtime_.hasStorage()) {
        heartbeatInFlight_ = bridge_.refreshPairedProtection();
        return heartbeatInFlight_;
    }
    struct Beat {
        TaskStoreSnapshot snapshot;
        std::optional<std::string> protectionError;
        std::optional<Outcome<std::filesystem::path>> backup;
    };
    auto beat = runtime_.onCore(
        [now, backupOwed = backups_.dailyBackupOwed()](AppServices& s) {
            // A prompt the user just dismissed is not put up again every second.
            if (!s.runner->recentlyDismissed(now)) {
                s.blockingSessions->tick(now);
            }
            auto snapshot = s.taskStore->snapshot();
            auto backup = backupOwed ? BackupActions::dailyBackup(s, now) : std::nullopt;
            return Beat{std::move(snapshot), BlockingActions::protectionError(s),
                        std::move(backup)};
        },
        [this](Beat b) {
            state_.setTaskSnapshot(std::move(b.snapshot));
            state_.setProtectionError(std::move(b.protectionError));
            if (b.backup && backups_.dailyBackupOwed()) {
                backups_.receiveDailyBackup(std::move(b.backup));
            }
        });
    heartbeatInFlight_ =
        andThen(beat, &runtime_.context(), [this] { return bridge_.refreshPairedProtection(); });
    return heartbeatInFlight_;
}

} // namespace kestrelane
