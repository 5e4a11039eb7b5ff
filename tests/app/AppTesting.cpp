/*
 * Shared test helpers for the application. Event-loop waits let queued continuations run on the
 * test's thread. A hand-woken sleeper and a runner fake stand in for timers and hosts-file writes;
 * the runner copies the new text, throws, or holds calls. AppFixture builds folders and a hosts
 * file in a temporary folder and wires the fakes into an environment. ActionScene writes a stored
 * document, composes a model over it, then awaits recovery, so each test starts from a recovered
 * model.
 */
#include "tests/app/AppTesting.h"

#include "app/AppModel.h"
#include "app/HeartbeatAndRecovery.h"
#include "core/model/FocusTask.h"
#include "core/store/LocalStore.h"
#include "core/support/Files.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kestrelane::testing {

// Each turn processes events for at most 5 ms, so elapsed time is checked about every 5 ms; past
// 20 seconds it throws rather than hanging the test.
void await(QFuture<void> future) {
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() > 20'000) {
            throw std::runtime_error("The operation did not finish.");
        }
    }
    // Continuations queued by the last step run before the test looks.
    QCoreApplication::processEvents();
}

// The condition is checked before any event runs, so one that already holds returns true at once;
// past ten seconds it returns false and leaves the verdict to the test.
bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10'000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// Every interval is kept in order for tests to inspect; the stored wake is overwritten, so a
// replaced sleep's wake never runs.
void ManualSleeper::sleep(std::chrono::milliseconds interval, std::function<void()> woke) {
    log_->sleeps.push_back(interval);
    log_->woke = std::move(woke);
}

void ManualSleeper::cancel() {
    ++log_->cancels;
    // The lambda holds its own reference to the log, so the queued wake stays valid even if this
    // sleeper is destroyed first.
    QMetaObject::invokeMethod(
        qApp, [log = log_] { wake(*log); }, Qt::QueuedConnection);
}

void ManualSleeper::wake(Log& log) {
    // Clearing the stored wake before calling it lets a wake that starts a new sleep keep the new
    // one, and a second wake with none under way does nothing.
    if (auto woke = std::exchange(log.woke, nullptr)) {
        woke();
    }
}

LoopSleeperFactory ManualSleeper::factory(std::shared_ptr<Log> log) {
    return [log = std::move(log)] { return std::make_unique<ManualSleeper>(log); };
}

void FakeRunner::replace(const std::filesystem::path& source,
                         const std::filesystem::path& destination) {
    // The count rises before any hold or throw, so held and refused calls count too; the wait
    // drops the lock while held, letting setters and release() run.
    std::unique_lock lock(mutex_);
    ++calls_;
    if (blocking_) {
        waiting_ = true;
        released_.wait(lock, [this] { return !blocking_; });
        waiting_ = false;
    }
    // Checked in order: dismissing wins over a failure text, which wins over a set error; only
    // with none set is the file copied.
    if (dismissing_) {
        throw BlockingError::authorizationCancelled();
    }
    if (failure_) {
        throw BlockingError::writeFailed(*failure_);
    }
    if (error_) {
        throw *error_;
    }
    writeFileAtomically(destination, readFile(source));
}

void FakeRunner::setError(std::optional<BlockingError> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
}

void FakeRunner::setDismissing(bool dismissing) {
    std::lock_guard lock(mutex_);
    dismissing_ = dismissing;
}

void FakeRunner::setFailure(std::optional<std::string> detail) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(detail);
}

void FakeRunner::setBlocking(bool blocking) {
    std::lock_guard lock(mutex_);
    blocking_ = blocking;
}

// Notifies after dropping the lock; every held call resumes, not just one.
void FakeRunner::release() {
    {
        std::lock_guard lock(mutex_);
        blocking_ = false;
    }
    released_.notify_all();
}

bool FakeRunner::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

int FakeRunner::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

AppFixture::AppFixture() : hostsFile(folder / "hosts") {
    // Gives the model a hosts file to read and rewrite before any block exists.
    writeTextFile(hostsFile, "127.0.0.1 localhost\n::1 localhost\n");
}

Instant AppFixture::start() {
    // Monday 14 December 2026, 09:00:00 UTC.
    return Instant::fromUnixSeconds(1797238800);
}

Calendar AppFixture::utc() {
    return Calendar::forLocale("UTC", "en_US");
}

AppEnvironment AppFixture::environment() {
    AppEnvironment environment;
    // These paths must agree with stateFile() and dailyBackupFolder() below, which tests read
    // directly.
    environment.locations = DataLocations{
        .dataFolder = folder / "data" / "Kestrelane",
        .stateFile = folder / "data" / "Kestrelane" / "state.json",
        .hostsBackupsFolder = folder / "data" / "Kestrelane" / "Backups",
        .dailyBackupFolder = folder / "Documents" / "Kestrelane Backups",
    };
    environment.hostsFile = hostsFile;
    environment.runner = runner;
    environment.notifications = notifications;
    environment.calendar = calendar;
    // The clock reads this fixture's TestClock through a pointer, so the fixture must outlive any
    // model composed from it.
    environment.clock = clock.clock();
    environment.expiryTimer = ManualSleeper::factory(expiryTimer);
    return environment;
}

std::unique_ptr<AppModel> AppFixture::compose() {
    return AppModel::compose(environment());
}

std::filesystem::path AppFixture::stateFile() const {
    return folder / "data" / "Kestrelane" / "state.json";
}

std::filesystem::path AppFixture::dailyBackupFolder() const {
    return folder / "Documents" / "Kestrelane Backups";
}

std::string AppFixture::hostsText() const {
    return readTextFile(hostsFile);
}

void AppFixture::writeState(const PersistedState& state) const {
    // A fresh temporary folder has no data folder yet, so it is made before saving.
    std::filesystem::create_directories(stateFile().parent_path());
    LocalStore(stateFile()).save(state);
}

PersistedState AppFixture::readState() const {
    return LocalStore(stateFile()).load();
}

ActionScene::ActionScene(const PersistedState& stored) {
    // The document is written before composing so the model loads it, and recovery is awaited so
    // its continuations have run.
    fixture.writeState(stored);
    model = fixture.compose();
    await(model->heartbeat().recover());
}

ActionScene::~ActionScene() = default;

Instant ActionScene::later(double seconds) {
    fixture.clock.advance(seconds);
    return fixture.clock.now();
}

FocusTask makeTask(std::string title, std::optional<LocalDay> day, Instant createdAt) {
    return FocusTask::create(
        {.title = std::move(title), .plannedDay = day, .createdAt = createdAt});
}

} // namespace kestrelane::testing
