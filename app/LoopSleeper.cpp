/*
 * Implements the two sleepers. ContinuousClockSleeper arms a CLOCK_BOOTTIME timerfd whose
 * readability the event loop watches through a QSocketNotifier, or a precise single-shot QTimer
 * when it got no timerfd; TimerSleeper uses only such a QTimer. Both keep the pending callback in
 * `woke_`, and every way a sleep ends goes through `wake`, so each sleep calls back at most once.
 */
#include "app/LoopSleeper.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kestrelane {

namespace {

// Makes a one-shot expiry, since `it_interval` stays zero. Negative intervals count as zero; for
// example, 1500 ms becomes 1 s and 500,000,000 ns.
void armTimer(int fd, std::chrono::milliseconds interval) {
    const auto total = std::max<std::int64_t>(interval.count(), 0);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(total / 1000);
    spec.it_value.tv_nsec = static_cast<long>((total % 1000) * 1'000'000);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) {
        spec.it_value.tv_nsec = 1; // zero would disarm the timer
    }
    timerfd_settime(fd, 0, &spec, nullptr);
}

void disarmTimer(int fd) {
    const itimerspec none{};
    timerfd_settime(fd, 0, &none, nullptr);
}

} // namespace

ContinuousClockSleeper::ContinuousClockSleeper()
    : timerFD_(timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (timerFD_) {
        notifier_ = new QSocketNotifier(timerFD_.get(), QSocketNotifier::Read, this);
        notifier_->setEnabled(false);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // Reading empties the expiration counter, so the descriptor is no longer readable when
            // the next sleep enables the notifier. An interrupted read is retried.
            while (read(timerFD_.get(), &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
            wake();
        });
    } else {
        fallback_ = new QTimer(this);
        fallback_->setSingleShot(true);
        fallback_->setTimerType(Qt::PreciseTimer);
        connect(fallback_, &QTimer::timeout, this, &ContinuousClockSleeper::wake);
    }
}

ContinuousClockSleeper::~ContinuousClockSleeper() {
    // Before the descriptor it watches closes.
    delete notifier_;
}

void ContinuousClockSleeper::sleep(std::chrono::milliseconds interval, std::function<void()> woke) {
    woke_ = std::move(woke);
    if (notifier_) {
        armTimer(timerFD_.get(), interval);
        notifier_->setEnabled(true);
    } else {
        fallback_->start(interval);
    }
}

void ContinuousClockSleeper::cancel() {
    // With no sleep under way there is nothing to stop, and no stray wake is queued.
    if (!woke_) {
        return;
    }
    if (notifier_) {
        disarmTimer(timerFD_.get());
        notifier_->setEnabled(false);
    } else {
        fallback_->stop();
    }
    // Queued rather than called directly, so `woke` runs at the next turn of the event loop and
    // never inside the caller of cancel.
    QMetaObject::invokeMethod(this, &ContinuousClockSleeper::wake, Qt::QueuedConnection);
}

void ContinuousClockSleeper::wake() {
    if (notifier_) {
        notifier_->setEnabled(false);
    }
    // Clearing `woke_` before calling lets a callback start the next sleep without losing it. A
    // queued wake arriving after the timer already fired finds nothing to call.
    if (auto woke = std::exchange(woke_, nullptr)) {
        woke();
    }
}

LoopSleeperFactory ContinuousClockSleeper::factory() {
    return [] { return std::make_unique<ContinuousClockSleeper>(); };
}

TimerSleeper::TimerSleeper() : timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TimerSleeper::wake);
}

void TimerSleeper::sleep(std::chrono::milliseconds interval, std::function<void()> woke) {
    woke_ = std::move(woke);
    timer_->start(interval);
}

void TimerSleeper::cancel() {
    if (!woke_) {
        return;
    }
    timer_->stop();
    QMetaObject::invokeMethod(this, &TimerSleeper::wake, Qt::QueuedConnection);
}

void TimerSleeper::wake() {
    if (auto woke = std::exchange(woke_, nullptr)) {
        woke();
    }
}

LoopSleeperFactory TimerSleeper::factory() {
    return [] { return std::make_unique<TimerSleeper>(); };
}

} // namespace kestrelane
