// Recovery and the heartbeat.

#include "app/HeartbeatAndRecovery.h"

#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/CrossDeviceBridge.h"
#include "app/LoopSleeper.h"
#include "app/ModelRuntime.h"
#include "app/Outcome.h"
#include "app/PromptBackoffRunner.h"
#include "app/TaskStoreOpening.h"
#include "core/blocking/SessionEngine.h"
#include "core/planning/FocusCoordinator.h"
#include "core/store/TaskStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrelane {

namespace {

// Core thread: a block removed or changed by hand while protection is in
// force shows as the attention state, and the block of a session taken up
// from the other program shows as in force once that program has written it.
// One stat a beat; the file is read only when that shows a change.
void checkHostsFile(AppServices& s) {
    SessionEngine& sessions = *s.blockingSessions;
    if (!sessions.activeSession() ||
        sessions.protectionStatus() == ProtectionStatus::attentionRequired) {
        s.hostsWatch.forget();
        return;
    }
    if (!s.hostsWatch.mayHaveChanged()) {
        return;
    }
    sessions.checkProtection();
    if (sessions.protectionStatus() != ProtectionStatus::attentionRequired) {
        s.hostsWatch.noteExpected();
    }
}

// Core thread: when a heartbeat next has work, never before the prompt's
// back-off lets it ask for approval again.
std::optional<Instant> nextExpiry(const AppServices& s) {
    std::optional<Instant> due = s.blockingSessions->nextTickDue();
    if (due) {
        if (const auto quiet = s.runner->quietUntil()) {
            due = std::max(*due, *quiet);
        }
    }
    return due;
}

} // namespace

// The other program's session is looked for at least this often: seen before
// its end, it is ended on time.
static_assert(HeartbeatAndRecovery::longestExpiryWait.count() <= SessionEngine::minimumDuration);

HeartbeatAndRecovery::HeartbeatAndRecovery(ModelRuntime& runtime, BackupActions& backups,
                                           CrossDeviceBridge& bridge,
                                           std::unique_ptr<LoopSleeper> expiryTimer)
    : runtime_(runtime), state_(runtime.state()), backups_(backups), bridge_(bridge),
      expiryTimer_(std::move(expiryTimer)) {
    armExpiry(std::nullopt);
}

HeartbeatAndRecovery::~HeartbeatAndRecovery() = default;

QFuture<void> HeartbeatAndRecovery::recover() {
    const Instant now = runtime_.advanceClock();
    if (!runtime_.hasStorage()) {
        return bridge_.refreshPairedProtection();
    }
    struct Recovered {
        std::optional<std::string> protectionError;
        std::optional<Uuid> firstGroupID;
        TasksRead tasks;
        std::optional<BlockSession> activeSession;
    };
    // The bridge's steps follow the published recovery, each awaited in turn.
    auto session = std::make_shared<std::optional<BlockSession>>();
    auto recovered = runtime_.onCore(
        [now](AppServices& s) {
            s.focusCoordinator->recover(now);
            auto protectionError = BlockingActions::protectionError(s);
            auto groupID = BlockingActions::firstGroupID(s);
            return Recovered{std::move(protectionError), groupID, readTasks(s),
                             s.blockingSessions->activeSession()};
        },
        [this, session](Recovered r) {
            state_.setProtectionError(std::move(r.protectionError));
            state_.setSelectedGroupID(r.firstGroupID);
            publishTasksRead(state_, std::move(r.tasks));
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
        TasksRead tasks;
        std::optional<std::string> protectionError;
        std::optional<Outcome<std::filesystem::path>> backup;
        std::optional<Instant> nextExpiry;
    };
    auto beat = runtime_.onCore(
        [now, backupOwed = backups_.dailyBackupOwed()](AppServices& s) {
            // A session the other program started, ended or changed since the
            // last beat is this program's to show and to end on time.
            s.blockingSessions->followStoredSession();
            // A prompt the user just dismissed is not put up again every second.
            if (!s.runner->recentlyDismissed(now)) {
                s.blockingSessions->tick(now);
            }
            checkHostsFile(s);
            TasksRead tasks = readTasks(s);
            auto backup = backupOwed ? BackupActions::dailyBackup(s, now) : std::nullopt;
            return Beat{std::move(tasks), BlockingActions::protectionError(s), std::move(backup),
                        nextExpiry(s)};
        },
        [this](Beat b) {
            publishTasksRead(state_, std::move(b.tasks));
            state_.setProtectionError(std::move(b.protectionError));
            if (b.backup && backups_.dailyBackupOwed()) {
                backups_.receiveDailyBackup(std::move(b.backup));
            }
            armExpiry(b.nextExpiry);
        });
    heartbeatInFlight_ =
        andThen(beat, &runtime_.context(), [this] { return bridge_.refreshPairedProtection(); });
    return heartbeatInFlight_;
}

void HeartbeatAndRecovery::followPublishedSession() {
    const std::optional<BlockSession>& session = state_.blockingSessions().activeSession;
    if (!session) {
        armExpiry(std::nullopt);
    } else if (expirySession_ != session->id) {
        armExpiry(session->endsAt);
    }
}

void HeartbeatAndRecovery::armExpiry(std::optional<Instant> due) {
    const std::optional<BlockSession>& session = state_.blockingSessions().activeSession;
    expirySession_ = session ? std::optional<Uuid>(session->id) : std::nullopt;
    if (!expiryTimer_) {
        return;
    }
    const double longest = static_cast<double>(longestExpiryWait.count());
    // Without a session, the longest wait: a session the other program
    // starts meanwhile is taken up by the heartbeat it wakes.
    double wait = due ? due->secondsSince(runtime_.clock()()) : longest;
    // A clock that is not a number waits the longest rather than spin.
    wait = std::isnan(wait) ? longest : std::clamp(wait, 0.0, longest);
    const auto milliseconds = static_cast<std::int64_t>(std::ceil(wait * 1000));
    expiryTimer_->sleep(std::chrono::milliseconds(milliseconds), [this] { expiryDue(); });
}

void HeartbeatAndRecovery::expiryDue() {
    // The heartbeat arms the timer again when it has finished.
    heartbeat();
}

} // namespace kestrelane
