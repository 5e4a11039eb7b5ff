#pragma once

#include "app/AppEnvironment.h"
#include "app/LoopSleeper.h"
#include "core/blocking/BlockingEngine.h"
#include "core/model/PersistedState.h"
#include "core/support/Calendar.h"
#include "tests/core/planning/FakeReminderScheduler.h"
#include "tests/testing/TemporaryDirectory.h"

#include <QFuture>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {
class AppModel;
}

namespace kestrelane::testing {

// Processes GUI events until `future` has finished (continuations onto the
// model run on this thread, so a blocking wait would never see them).
void await(QFuture<void> future);
// Processes GUI events until `condition` holds or about ten seconds pass.
bool waitUntil(const std::function<bool()>& condition);
// Lets the event loop run a few turns, so that queued calls and coalesced
// refreshes happen.
void settle();

// A sleeper the test wakes by hand; a cancel wakes it at the next turn of
// the event loop, as the real ones do. A new sleep replaces one under way.
class ManualSleeper final : public LoopSleeper {
public:
    struct Log {
        std::vector<std::chrono::milliseconds> sleeps;
        // The wake of the sleep under way; empty when none is.
        std::function<void()> woke;
        int cancels = 0;
    };
    explicit ManualSleeper(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    void sleep(std::chrono::milliseconds interval, std::function<void()> woke) override;
    void cancel() override;
    // Ends the sleep under way, if any.
    static void wake(Log& log);
    static LoopSleeperFactory factory(std::shared_ptr<Log> log);

private:
    std::shared_ptr<Log> log_;
};

// A clock the test sets; read from both threads.
class TestClock {
public:
    explicit TestClock(Instant start) : seconds_(start.secondsSinceReferenceDate()) {}
    Instant now() const { return Instant(seconds_.load()); }
    void set(Instant instant) { seconds_.store(instant.secondsSinceReferenceDate()); }
    void advance(double seconds) { seconds_.store(seconds_.load() + seconds); }
    Clock clock() {
        return [this] { return now(); };
    }

private:
    std::atomic<double> seconds_;
};

// Stands in for the administrator-approved write of the hosts file: copies the
// new text over the (temporary) hosts file. It can refuse as a dismissed prompt
// would, fail otherwise, or hold every call until the test releases it.
class FakeRunner : public PrivilegedCommandRunning {
public:
    void replace(const std::filesystem::path& source,
                 const std::filesystem::path& destination) override;
    void refreshDNS() override {}
    bool asksForApproval() const override { return asksForApproval_; }

    // As a runner of a program running as root: no prompt. Read when the
    // model is composed.
    void setAsksForApproval(bool asks) { asksForApproval_ = asks; }
    // Every later call throws authorizationCancelled until cleared.
    void setDismissing(bool dismissing);
    // Every later call throws writeFailed with this text until cleared.
    void setFailure(std::optional<std::string> detail);
    // Every later call throws this error until cleared.
    void setError(std::optional<BlockingError> error);
    // Calls wait until release(); `waiting()` tells when one is held.
    void setBlocking(bool blocking);
    void release();
    bool waiting() const;
    int calls() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool dismissing_ = false;
    std::optional<std::string> failure_;
    std::optional<BlockingError> error_;
    bool blocking_ = false;
    bool waiting_ = false;
    int calls_ = 0;
    std::atomic<bool> asksForApproval_ = true;
};

// A data folder, a documents folder and a hosts file in a temporary folder,
// with fakes for the runner and the notifications, and a settable clock.
struct AppFixture {
    AppFixture();

    // Monday 14 December 2026, 09:00 UTC.
    static Instant start();
    static Calendar utc();

    AppEnvironment environment();
    std::unique_ptr<AppModel> compose();

    std::filesystem::path stateFile() const;
    std::filesystem::path dailyBackupFolder() const;
    std::string hostsText() const;
    void writeState(const PersistedState& state) const;
    PersistedState readState() const;

    TemporaryDirectory folder;
    std::filesystem::path hostsFile;
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::shared_ptr<FakeReminderScheduler> notifications =
        std::make_shared<FakeReminderScheduler>();
    TestClock clock{start()};
    // The model's expiry timer, which only the test wakes.
    std::shared_ptr<ManualSleeper::Log> expiryTimer = std::make_shared<ManualSleeper::Log>();
    // The user's calendar and locale (UTC, en_US unless a test changes it
    // before composing).
    Calendar calendar = utc();
};

// A model composed over a stored document and recovered, as when the window
// first shows.
struct ActionScene {
    explicit ActionScene(const PersistedState& stored = PersistedState::initial());
    ~ActionScene();

    // Moves the clock on and returns the new time: an action must stamp with
    // it, not with the time of the last heartbeat.
    Instant later(double seconds = 90);
    // The state file as it is now.
    PersistedState stored() const { return fixture.readState(); }

    AppFixture fixture;
    std::unique_ptr<AppModel> model;
};

// A task of the given title planned on `day`, with sensible defaults.
FocusTask makeTask(std::string title, std::optional<LocalDay> day, Instant createdAt);

} // namespace kestrelane::testing
