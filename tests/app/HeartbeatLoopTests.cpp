/*
 * Drives HeartbeatLoop with steps whose futures the test finishes by hand, and with a
 * ManualSleeper whose shared log records each sleep asked for and each cancel, and through which
 * the test can wake it. As checked here, the loop runs one recovery, then sleeps for the interval
 * before each heartbeat, and it never has two steps running at once. A cancel lets a running step
 * complete, ends a sleep early with one last heartbeat, and leads to a single finished signal at
 * the end. The last test uses the real ContinuousClockSleeper with measured wall time.
 */
#include "app/HeartbeatLoop.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <deque>

namespace kestrelane {
namespace {

using testing::ManualSleeper;
using testing::settle;

// Steps whose futures the test finishes; counts how many are running.
struct Steps {
    // Each step that starts leaves its promise here, in start order, so the test can finish a
    // chosen one.
    std::deque<std::shared_ptr<QPromise<void>>> recoveries;
    std::deque<std::shared_ptr<QPromise<void>>> heartbeats;
    // running counts steps started but not yet finished, and mostAtOnce keeps its peak; a peak of
    // 1 shows that each step returned before the next began.
    int running = 0;
    int mostAtOnce = 0;

    QFuture<void> begin(std::deque<std::shared_ptr<QPromise<void>>>& list) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        list.push_back(promise);
        mostAtOnce = std::max(mostAtOnce, ++running);
        return promise->future();
    }
    // running drops before the promise finishes, so a step the loop starts in response is not
    // counted alongside this one.
    void finish(std::shared_ptr<QPromise<void>>& promise) {
        --running;
        promise->finish();
        // settle lets queued continuations run, so by the time finish returns the loop has already
        // reacted to the finished step.
        settle();
    }
    HeartbeatLoop::Steps steps() {
        // The first lambda is the recovery step and the second the heartbeat step, in the order
        // HeartbeatLoop::Steps takes them.
        return {[this] { return begin(recoveries); }, [this] { return begin(heartbeats); }};
    }
};

struct LoopFixture {
    // Members are built in declaration order, so steps and log already exist when loop takes them.
    // The log is shared, which lets the test read sleeps and cancels and call wake after the
    // sleeper has moved into the loop.
    LoopFixture()
        : log(std::make_shared<ManualSleeper::Log>()),
          loop(steps.steps(), interval, std::make_unique<ManualSleeper>(log)) {
        QObject::connect(&loop, &HeartbeatLoop::finished, [this] { ++finished; });
    }
    static constexpr std::chrono::milliseconds interval{1000};
    Steps steps;
    std::shared_ptr<ManualSleeper::Log> log;
    HeartbeatLoop loop;
    int finished = 0;
};

TEST(HeartbeatLoop, RecoversOnceThenSleepsBeforeEveryHeartbeat) {
    LoopFixture f;
    f.loop.start();
    f.loop.start(); // only the first start counts
    ASSERT_EQ(f.steps.recoveries.size(), 1u);
    EXPECT_TRUE(f.log->sleeps.empty()); // no sleep until the recovery has returned

    f.steps.finish(f.steps.recoveries[0]);
    ASSERT_EQ(f.log->sleeps.size(), 1u);
    EXPECT_EQ(f.log->sleeps[0], LoopFixture::interval);
    EXPECT_TRUE(f.steps.heartbeats.empty());

    for (int beat = 0; beat < 3; ++beat) {
        // Each wake ends the current sleep and starts one heartbeat. The sleep count stays at beat
        // + 1 until that heartbeat's future finishes, and the next sleep then makes it beat + 2.
        ManualSleeper::wake(*f.log);
        ASSERT_EQ(f.steps.heartbeats.size(), static_cast<size_t>(beat + 1));
        // The next sleep starts only when the heartbeat has returned.
        settle();
        EXPECT_EQ(f.log->sleeps.size(), static_cast<size_t>(beat + 1));
        f.steps.finish(f.steps.heartbeats.back());
        EXPECT_EQ(f.log->sleeps.size(), static_cast<size_t>(beat + 2));
    }
    EXPECT_EQ(f.steps.recoveries.size(), 1u);
    EXPECT_EQ(f.steps.mostAtOnce, 1);
    EXPECT_EQ(f.finished, 0);
}

TEST(HeartbeatLoop, CancelledDuringASleepRunsExactlyOneMoreHeartbeat) {
    LoopFixture f;
    f.loop.start();
    f.steps.finish(f.steps.recoveries[0]);
    ASSERT_EQ(f.log->sleeps.size(), 1u);

    // A cancel during a sleep cancels the sleeper once. The loop still runs one heartbeat, asks
    // for no further sleep, and emits finished only after that heartbeat returns.
    f.loop.cancel();
    EXPECT_EQ(f.log->cancels, 1);
    settle();
    ASSERT_EQ(f.steps.heartbeats.size(), 1u); // the sleep ended early
    EXPECT_EQ(f.finished, 0);
    f.steps.finish(f.steps.heartbeats[0]);
    EXPECT_EQ(f.finished, 1);
    EXPECT_EQ(f.log->sleeps.size(), 1u);
    EXPECT_EQ(f.steps.heartbeats.size(), 1u);
    EXPECT_TRUE(f.loop.isFinished());
}

TEST(HeartbeatLoop, NeverCutsARecoveryOrHeartbeatShort) {
    {
        // Cancelled during the recovery: it completes, and no heartbeat follows.
        LoopFixture f;
        f.loop.start();
        f.loop.cancel();
        settle();
        EXPECT_EQ(f.finished, 0);
        f.steps.finish(f.steps.recoveries[0]);
        EXPECT_EQ(f.finished, 1);
        EXPECT_TRUE(f.steps.heartbeats.empty());
        EXPECT_TRUE(f.log->sleeps.empty());
    }
    {
        // Cancelled during a heartbeat: it completes, then the loop ends.
        LoopFixture f;
        f.loop.start();
        f.steps.finish(f.steps.recoveries[0]);
        ManualSleeper::wake(*f.log);
        f.loop.cancel();
        // During a heartbeat no sleep is pending, so cancel leaves the sleeper alone.
        EXPECT_EQ(f.log->cancels, 0);
        settle();
        EXPECT_EQ(f.finished, 0);
        f.steps.finish(f.steps.heartbeats[0]);
        EXPECT_EQ(f.finished, 1);
        EXPECT_EQ(f.steps.heartbeats.size(), 1u);
        EXPECT_EQ(f.log->sleeps.size(), 1u);
    }
    {
        // Cancelled before it started: nothing runs at all.
        LoopFixture f;
        // With cancel before start, start emits finished at once and calls neither step.
        f.loop.cancel();
        f.loop.start();
        EXPECT_EQ(f.finished, 1);
        EXPECT_TRUE(f.steps.recoveries.empty());
    }
}

TEST(HeartbeatLoop, ContinuousClockSleeperWakesAfterItsIntervalOrWhenCancelled) {
    ContinuousClockSleeper sleeper;
    QElapsedTimer timer;
    bool woke = false;
    timer.start();
    // A real 60 ms timer; the check allows 5 ms of slack below the interval.
    sleeper.sleep(std::chrono::milliseconds(60), [&] { woke = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return woke; }));
    EXPECT_GE(timer.elapsed(), 55);

    woke = false;
    timer.restart();
    sleeper.sleep(std::chrono::milliseconds(60'000), [&] { woke = true; });
    // The wake-up comes only once the event loop runs, not inside cancel. The 5 second bound shows
    // it arrived long before the 60 second interval.
    sleeper.cancel();
    EXPECT_FALSE(woke); // never inside cancel()
    ASSERT_TRUE(testing::waitUntil([&] { return woke; }));
    EXPECT_LT(timer.elapsed(), 5'000);
}

} // namespace
} // namespace kestrelane
