// Recovery and the heartbeat.

#include "app/HeartbeatAndRecovery.h"

#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/DataFolderWatch.h"
#include "app/FutureChain.h"
#include "app/LoopSleeper.h"
#include "app/ModelRuntime.h"
#include "app/Outcome.h"
#include "app/PromptBackoffRunner.h"
#include "app/TaskActions.h"
#include "app/TaskStoreOpening.h"
#include "core/blocking/SessionEngine.h"
#include "core/planning/FocusCoordinator.h"
#include "core/store/TaskStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kestrelane {

namespace {

// Core thread: a block removed or changed by hand while protection is in
// force shows as the attention state, and the block of a session taken up
// from the other program shows as in force once that program has written it,
// or as the attention state once that program had its time; a block that
// comes back (written late, or put back by hand) ends that attention state.
// Without a session, a block in the file is an ended session's to remove, or
// one left for the user (SessionEngine::checkLeftoverBlock). One stat a beat;
// the file is read only when that shows a change, or when the wait is over.
void checkHostsFile(AppServices& s, Instant now) {
    SessionEngine& sessions = *s.blockingSessions;
    if (!sessions.activeSession()) {
        // A session that went may have left its block in an unchanged file.
        const bool changed = s.hostsWatch.mayHaveChanged();
        if (changed || sessions.leftoverLookDue(now)) {
            sessions.checkLeftoverBlock(now);
            s.hostsWatch.noteExpected();
        }
        return;
    }
    const bool otherAttention =
        sessions.protectionStatus() == ProtectionStatus::attentionRequired &&
        !sessions.missesItsBlock();
    if (otherAttention) {
        s.hostsWatch.forget();
        return;
    }
    const std::optional<Instant>& awaitedUntil = sessions.blockAwaitedUntil();
    const bool waitIsOver = awaitedUntil && !(now < *awaitedUntil);
    if (!s.hostsWatch.mayHaveChanged() && !waitIsOver) {
        return;
    }
    sessions.checkProtection(now);
    s.hostsWatch.noteExpected();
}

// Core thread: when a heartbeat next has work: the session's end, never
// before the prompt's back-off lets it ask for approval again, or sooner the
// end of the wait for the other program's block, which asks for nothing.
std::optional<Instant> nextExpiry(const AppServices& s) {
    std::optional<Instant> due = s.blockingSessions->nextTickDue();
    if (due) {
        if (const auto quiet = s.runner->quietUntil()) {
            due = std::max(*due, *quiet);
        }
    }
    if (const auto& awaitedUntil = s.blockingSessions->blockAwaitedUntil()) {
        due = due ? std::min(*due, *awaitedUntil) : *awaitedUntil;
    }
    if (const auto ends = s.blockingSessions->leftoverBlockEnds()) {
        due = due ? std::min(*due, *ends) : *ends;
    }
    return due;
}

} // namespace

// The other program's session is looked for at least this often: seen before
// its end, it is ended on time.
static_assert(HeartbeatAndRecovery::longestExpiryWait.count() <= SessionEngine::minimumDuration);

HeartbeatAndRecovery::HeartbeatAndRecovery(ModelRuntime& runtime, BackupActions& backups,
                                           std::unique_ptr<LoopSleeper> expiryTimer,
                                           std::optional<std::filesystem::path> watchedFolder)
    : runtime_(runtime), state_(runtime.state()), backups_(backups),
      expiryTimer_(std::move(expiryTimer)) {
    armExpiry(std::nullopt);
    if (watchedFolder && runtime_.hasStorage()) {
        folderWatch_ = std::make_unique<DataFolderWatch>(std::move(*watchedFolder),
                                                         [this] { folderChanged(); });
    }
}

HeartbeatAndRecovery::~HeartbeatAndRecovery() = default;

QFuture<void> HeartbeatAndRecovery::recover() {
    const Instant now = runtime_.advanceClock();
    if (!runtime_.hasStorage()) {
        return finishedFuture();
    }
    struct Recovered {
        std::optional<std::string> protectionError;
        std::optional<Uuid> firstGroupID;
        TasksRead tasks;
        std::optional<std::string> reminderWarning;
    };
    // The tasks first: the recovery of the blocking session may wait for
    // minutes (an administrator prompt, a hosts file the helper cannot yet
    // lock), and the pages need not wait with it. Only a read goes ahead of
    // it (with the opening of the state file when that is owed, which the
    // recovery would do first anyway); every write keeps its order.
    runtime_.onCore([](AppServices& s) { return readTasks(s); },
                    [this](TasksRead tasks) { publishTasksRead(state_, std::move(tasks)); });
    auto recovered = runtime_.onCore(
        [now](AppServices& s) {
            s.focusCoordinator->recover(now);
            s.blockingSessions->checkLeftoverBlock(now);
            auto protectionError = BlockingActions::protectionError(s);
            auto groupID = BlockingActions::firstGroupID(s);
            TasksRead tasks = readTasks(s);
            // Reminders the data holds are due whoever wrote them.
            auto reminders = tasks.snapshot
                                 ? TaskActions::scheduleStoredReminders(
                                       s, *tasks.snapshot, tasks.problem || tasks.openProblem, now)
                                 : std::nullopt;
            return Recovered{std::move(protectionError), groupID, std::move(tasks),
                             std::move(reminders)};
        },
        [this](Recovered r) {
            state_.setProtectionError(std::move(r.protectionError));
            state_.setSelectedGroupID(r.firstGroupID);
            publishTasksRead(state_, std::move(r.tasks));
            if (r.reminderWarning) {
                state_.setReminderWarning(std::move(r.reminderWarning));
            }
        });
    // Then the day's backup, a copy of the whole file: the pages lay out the
    // tasks meanwhile.
    return andThen(recovered, &runtime_.context(), [this, now] {
        return runtime_.onCore([now](AppServices& s) { return BackupActions::dailyBackup(s, now); },
                               [this, now](std::optional<Outcome<std::filesystem::path>> backup) {
                                   // Without data yet, the day's backup is made by the
                                   // first heartbeat that finds the state file.
                                   backups_.receiveDailyBackup(now, std::move(backup));
                               });
    });
}

QFuture<void> HeartbeatAndRecovery::beat() {
    if (!heartbeatInFlight_.isFinished()) {
        return heartbeatInFlight_;
    }
    const Instant now = runtime_.advanceClock();
    backups_.followDay(now);
    if (!runtime_.hasStorage()) {
        return finishedFuture();
    }
    struct Beat {
        TasksRead tasks;
        std::optional<std::string> protectionError;
        // Whether the day's backup was tried, and what that gave.
        bool backupTried = false;
        std::optional<Outcome<std::filesystem::path>> backup;
        std::optional<Instant> nextExpiry;
    };
    // The first beat of each calendar day backs it up, whether the window is
    // open or not (the expiry timer beats while it is closed): a tray app
    // runs for weeks. So does every beat while there is nothing to back up
    // yet, until the first change is saved.
    heartbeatInFlight_ = runtime_.onCore(
        [now, backupDue = backups_.dailyBackupDue(now)](AppServices& s) {
            // A session the other program started, ended or changed since the
            // last beat is this program's to show and to end on time.
            s.blockingSessions->followStoredSession(now);
            // A prompt the user just dismissed is not put up again every second.
            if (!s.runner->recentlyDismissed(now)) {
                s.blockingSessions->tick(now);
            }
            checkHostsFile(s, now);
            TasksRead tasks = readTasks(s);
            auto backup = backupDue ? BackupActions::dailyBackup(s, now) : std::nullopt;
            return Beat{std::move(tasks), BlockingActions::protectionError(s), backupDue,
                        std::move(backup), nextExpiry(s)};
        },
        [this, now](Beat b) {
            publishTasksRead(state_, std::move(b.tasks));
            state_.setProtectionError(std::move(b.protectionError));
            if (b.backupTried) {
                backups_.receiveDailyBackup(now, std::move(b.backup));
            }
            armExpiry(b.nextExpiry);
        });
    if (folderWatch_) {
        // The folder may have been made since (the first save): watched from now.
        folderWatch_->watchAgain();
        // A change seen while this heartbeat ran may have come after its read.
        whenFinished(heartbeatInFlight_, &runtime_.context(), [this](const QFuture<void>&) {
            if (std::exchange(changedDuringBeat_, false)) {
                beat();
            }
        });
    }
    return heartbeatInFlight_;
}

void HeartbeatAndRecovery::folderChanged() {
    if (!heartbeatInFlight_.isFinished()) {
        changedDuringBeat_ = true;
        return;
    }
    beat();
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
    beat();
}

} // namespace kestrelane
