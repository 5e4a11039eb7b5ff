#pragma once

#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <QFuture>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace kestrelane {

class BackupActions;
class DataFolderWatch;
class LoopSleeper;
class ModelRuntime;
class PublishedState;

// The model's own work, not asked for by a user action: recovery when the
// window first shows, and the heartbeat that follows the clock, the state
// file and the hosts file while the app runs.
//
// The main window's loop asks for a heartbeat every second while it is open.
// Whether it is or not, a session ends on time: the expiry timer wakes the
// model for a heartbeat when the running session is due to end (or to be
// tried again after a finish that failed, or when the wait for the block of
// a session the other program started is over, or at the end of a strict
// session whose block stayed after it went), and at least every
// `longestExpiryWait`, so that a clock set forward, or a block removed by
// hand, shows soon, and a session that the other program started, ended or
// changed in the state file is taken up (no session is shorter than that
// wait, so each is seen before its end), and the first beat of a new
// calendar day makes that day's backup.
//
// A change the other program saves shows at once: with `watchedFolder`, the
// data folder is watched (DataFolderWatch), and every change of its entries
// asks for a heartbeat, which reads the state file when it changed (one more
// heartbeat follows one that was under way); the heartbeat remains the
// fallback where the folder cannot be watched.
class HeartbeatAndRecovery {
public:
    static constexpr std::chrono::seconds longestExpiryWait{60};

    // `expiryTimer` is null without a data folder (there is no session then).
    // `watchedFolder`: the folder of the state file, to follow at once; none
    // follows it at the heartbeat only.
    HeartbeatAndRecovery(ModelRuntime& runtime, BackupActions& backups,
                         std::unique_ptr<LoopSleeper> expiryTimer,
                         std::optional<std::filesystem::path> watchedFolder = std::nullopt);
    ~HeartbeatAndRecovery();

    // Recovers the engines, looks for a block that no session holds,
    // publishes what they hold, then makes the day's backup.
    QFuture<void> recover();
    // One heartbeat; while one is still running, asking again returns that one.
    QFuture<void> beat();

    // The session engine's values were published: a session that is new to
    // the expiry timer is followed to its end, and none lets the timer sleep.
    void followPublishedSession();

private:
    // Wakes the model at `due`, or sooner (see longestExpiryWait); none:
    // after the longest wait.
    void armExpiry(std::optional<Instant> due);
    void expiryDue();
    // The data folder changed: a heartbeat now, or right after the one under way.
    void folderChanged();

    ModelRuntime& runtime_;
    PublishedState& state_;
    BackupActions& backups_;
    QFuture<void> heartbeatInFlight_;
    std::unique_ptr<LoopSleeper> expiryTimer_;
    // The session the timer follows.
    std::optional<Uuid> expirySession_;
    std::unique_ptr<DataFolderWatch> folderWatch_;
    // The folder changed while a heartbeat was under way.
    bool changedDuringBeat_ = false;
};

} // namespace kestrelane
