/*
 * Drives a recover-then-heartbeat cycle as a phase machine. start() awaits the recovery,
 * continueOrEnd() either ends the loop or sleeps, and beat() awaits a heartbeat before
 * continueOrEnd() runs again. A single watcher holds the current step's future, and cancel() only
 * sets a flag and wakes the sleeper.
 */
#include "app/HeartbeatLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>

namespace kestrelane {

HeartbeatLoop::HeartbeatLoop(Steps steps, std::chrono::milliseconds interval,
                             std::unique_ptr<LoopSleeper> sleeper, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), interval_(interval), sleeper_(std::move(sleeper)) {
}

HeartbeatLoop::~HeartbeatLoop() {
    // The disconnect stops a future that finishes during teardown from reaching this object's
    // slots.
    watcher_.disconnect(this);
}

bool HeartbeatLoop::finishAll(const QObject& owner, std::chrono::milliseconds limit) {
    const auto running = [&owner] {
        const auto loops = owner.findChildren<HeartbeatLoop*>(Qt::FindDirectChildrenOnly);
        return std::any_of(loops.begin(), loops.end(),
                           [](const HeartbeatLoop* loop) { return !loop->isFinished(); });
    };
    QDeadlineTimer deadline(limit);
    // Events are processed in slices of up to 10 ms so that the loops' futures can finish; only
    // direct children are counted.
    while (running() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return !running();
}

void HeartbeatLoop::start() {
    if (phase_ != Phase::idle) {
        return;
    }
    phase_ = Phase::recovering;
    emit recoveryStarted();
    await(steps_.recover(), &HeartbeatLoop::afterRecovery);
}

void HeartbeatLoop::cancel() {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    if (phase_ == Phase::idle) {
        // Never started: nothing to finish.
        phase_ = Phase::finished;
        // phase_ is now finished, so a later start() does nothing.
        emit finished();
    } else if (phase_ == Phase::sleeping) {
        sleeper_->cancel();
    }
}

void HeartbeatLoop::await(QFuture<void> future, void (HeartbeatLoop::*then)()) {
    // Dropping the previous step's connection makes only `then` run for this future, and only
    // once.
    watcher_.disconnect(this);
    // A cancelled future (the model went away) finishes the wait as well.
    connect(&watcher_, &QFutureWatcher<void>::finished, this, then, Qt::SingleShotConnection);
    watcher_.setFuture(std::move(future));
}

void HeartbeatLoop::afterRecovery() {
    emit recoveryFinished();
    continueOrEnd();
}

void HeartbeatLoop::afterHeartbeat() {
    emit heartbeatFinished();
    continueOrEnd();
}

void HeartbeatLoop::continueOrEnd() {
    if (cancelled_) {
        phase_ = Phase::finished;
        emit finished();
        return;
    }
    // Every sleep starts after the previous step finished, so beats come an interval apart from
    // each other's end, not at a fixed rate.
    phase_ = Phase::sleeping;
    // Woken early by cancel(), the loop still runs its heartbeat.
    sleeper_->sleep(interval_, [this] { beat(); });
}

void HeartbeatLoop::beat() {
    phase_ = Phase::beating;
    emit heartbeatStarted();
    await(steps_.heartbeat(), &HeartbeatLoop::afterHeartbeat);
}

} // namespace kestrelane
