#pragma once

#include "app/LoopSleeper.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrelane {

// The app's one loop, tied to the main window (AppShell starts one with each
// window, startHeartbeatLoop, and cancels it when the window goes): when started it
// awaits the model's recovery once, then, until cancelled, sleeps one interval
// and awaits a heartbeat, again and again. A heartbeat starts only after the
// previous one has finished, so they never overlap. Cancellation is looked at
// only before a sleep and during it: a cancelled sleep ends at once and is
// still followed by one last heartbeat; a recovery or heartbeat under way is
// never cut short. Waiting never blocks the GUI thread.
class HeartbeatLoop : public QObject {
    Q_OBJECT

public:
    // What the loop awaits (the model's heartbeat().recover() and beat()).
    struct Steps {
        std::function<QFuture<void>()> recover;
        std::function<QFuture<void>()> heartbeat;
    };

    static constexpr std::chrono::milliseconds defaultInterval{1000};

    HeartbeatLoop(Steps steps, std::chrono::milliseconds interval,
                  std::unique_ptr<LoopSleeper> sleeper, QObject* parent = nullptr);
    ~HeartbeatLoop() override;

    // Step 1: awaits the recovery, then loops. Only the first call counts.
    void start();
    // Ends the loop at its next look at cancellation (see above).
    void cancel();

    // Lets the event loop run until every loop that is a child of `owner` has
    // finished (its last heartbeat returned), or `limit` has passed; true in
    // the first case. For an orderly end: the model must not go away under a
    // heartbeat.
    static bool finishAll(const QObject& owner, std::chrono::milliseconds limit);

    bool isFinished() const { return phase_ == Phase::finished; }

signals:
    void recoveryStarted();
    void recoveryFinished();
    void heartbeatStarted();
    void heartbeatFinished();
    // The loop has ended (after its last heartbeat).
    void finished();

private:
    enum class Phase { idle, recovering, sleeping, beating, finished };

    void await(QFuture<void> future, void (HeartbeatLoop::*then)());
    void afterRecovery();
    void afterHeartbeat();
    void continueOrEnd();
    void beat();

    Steps steps_;
    std::chrono::milliseconds interval_;
    std::unique_ptr<LoopSleeper> sleeper_;
    QFutureWatcher<void> watcher_;
    Phase phase_ = Phase::idle;
    bool cancelled_ = false;
};

// How the main window's loop sleeps (tests shorten the interval).
struct LoopOptions {
    std::chrono::milliseconds interval = HeartbeatLoop::defaultInterval;
    LoopSleeperFactory sleeper = ContinuousClockSleeper::factory();
};

class AppModel;

// The loop of one main window over `model`: its recovery, then its
// heartbeats; started at the next turn of the event loop. The model owns it:
// cancelled, it runs its last heartbeat and then deletes itself.
// (AppComposition.cpp, with the rest of what the app is made of.)
HeartbeatLoop* startHeartbeatLoop(AppModel& model, LoopOptions options = {});

} // namespace kestrelane
