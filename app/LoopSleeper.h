#pragma once

#include "core/support/FileDescriptor.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace kestrelane {

// A wait of the app's clocks: the heartbeat loop's sleep, and the model's
// timer for the end of a session. A sleep ends by calling `woke` from the
// event loop, after the interval or sooner when cancelled; it never blocks.
// Starting a sleep while one is under way replaces it.
class LoopSleeper {
public:
    virtual ~LoopSleeper() = default;

    // Starts a sleep; `woke` is called exactly once, unless the sleeper is
    // destroyed first.
    virtual void sleep(std::chrono::milliseconds interval, std::function<void()> woke) = 0;
    // Ends a running sleep early; `woke` runs at the next turn of the event
    // loop. Does nothing when no sleep runs.
    virtual void cancel() = 0;
};

// Makes the sleeper of each new loop.
using LoopSleeperFactory = std::function<std::unique_ptr<LoopSleeper>()>;

// Sleeps on the continuous clock (CLOCK_BOOTTIME, which counts on while the
// computer is suspended), through a timerfd watched by the event loop. Where
// the kernel offers no such timer it falls back to a monotonic Qt timer.
class ContinuousClockSleeper final : public QObject, public LoopSleeper {
    Q_OBJECT

public:
    ContinuousClockSleeper();
    ~ContinuousClockSleeper() override;

    void sleep(std::chrono::milliseconds interval, std::function<void()> woke) override;
    void cancel() override;

    static LoopSleeperFactory factory();

private:
    void wake();

    FileDescriptor timerFD_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* fallback_ = nullptr;
    std::function<void()> woke_;
};

// Sleeps on a monotonic Qt timer (tests use it with short intervals).
class TimerSleeper final : public QObject, public LoopSleeper {
    Q_OBJECT

public:
    TimerSleeper();

    void sleep(std::chrono::milliseconds interval, std::function<void()> woke) override;
    void cancel() override;

    static LoopSleeperFactory factory();

private:
    void wake();

    QTimer* timer_;
    std::function<void()> woke_;
};

} // namespace kestrelane
