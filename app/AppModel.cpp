#include "AppModel.h"

#include "AppModelJobs.h"
#include "AppServices.h"
#include "CoreThread.h"
#include "DateText.h"
#include "FutureChain.h"
#include "planning/PlannerEngine.h"
#include "planning/RecommendationEngine.h"
#include "sync/SessionIntentRevision.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

namespace kestrelane {

namespace {

// A whole number of seconds or minutes from a double that may come from a
// damaged file: not-a-number counts as zero, and values beyond the 64-bit
// range are held at its ends instead of overflowing.
std::int64_t saturatingWhole(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double limit = 9.2e18; // just inside the 64-bit range
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

bool madeFrom(const std::weak_ptr<const PersistedState>& cached,
              const std::shared_ptr<const PersistedState>& current) {
    return !cached.owner_before(current) && !current.owner_before(cached);
}

} // namespace

// The costly derived values, kept until one of their inputs is published again.
// They are keyed by the document they were made from: a heartbeat that finds the
// file unchanged publishes the same shared document, and nothing is recomputed.
struct AppModel::DerivedCache {
    // Weak, so a cache never keeps an old document alive; compared by owner,
    // so a new document at a freed one's address is never taken for it.
    std::weak_ptr<const PersistedState> queueDocument;
    LocalDay queueDay;
    std::vector<FocusTask> queue;

    std::weak_ptr<const PersistedState> workloadDocument;
    std::unordered_map<LocalDay, WorkloadSummary> workloads;

    std::weak_ptr<const PersistedState> reviewDocument;
    Instant reviewDate;
    WeeklyReview review;

    DateText dayLabels;
};

AppModel::AppModel(std::unique_ptr<CoreThread> core, AppServices* services,
                   AppEnvironment environment, SessionEngineState engineState,
                   std::optional<std::string> recoveryMessage)
    : QObject(nullptr), taskSnapshot_(PersistedState::initial()), engine_(std::move(engineState)),
      calendar_(environment.calendar),
      planningCalendar_(environment.calendar.withFirstWeekday(Calendar::monday)),
      clock_(environment.clock), shortTimeFormatter_(environment.calendar),
      derived_(std::make_unique<DerivedCache>(
          DerivedCache{.dayLabels = DateText(environment.calendar)})),
      core_(std::move(core)), services_(services) {
    if (!environment.locations) {
        storageError_ = "Kestrelane cannot find your data folder: " + environment.locationsError;
        // No file will be read: the initial state is all there is.
        tasksLoaded_ = true;
    }
    const Instant created = clock_();
    now_ = created;
    reviewDate_ = created;
    selectedDay_ = LocalDay::containing(created, calendar_).value_or(LocalDay{2001, 1, 1});
    if (services_) {
        hasCrossDeviceCoordinator_ = services_->crossDeviceCoordinator != nullptr;
        syncDeviceID_ = services_->syncDeviceID;
    }
    // The engine starts with the seeded group only; recovery replaces it with
    // the first stored group.
    setSelectedGroupID(engine_.groups.empty() ? std::nullopt
                                              : std::optional<Uuid>(engine_.groups.front().id));
    if (storageError_) {
        setEditorError(storageError_);
    } else if (recoveryMessage) {
        setEditorError(std::move(recoveryMessage));
    }
}

AppModel::~AppModel() {
    if (core_) {
        // The collaborators go away on the thread that owns them, after every
        // job already asked for (a privileged write in progress finishes).
        AppServices* services = services_;
        core_->run([services] {
            if (services) {
                // No report after this point: the model is going away.
                services->subscriptions.clear();
            }
            delete services;
        });
        core_.reset();
    }
}

Uuid AppModel::restrictionProfileID() {
    return *Uuid::parse("7D41C2E8-0000-4000-8000-000000000001");
}

// ---- Published properties ---------------------------------------------------

template <class T>
void AppModel::publish(T& field, T value, void (AppModel::*signal)()) {
    field = std::move(value);
    emit(this->*signal)();
    emit changed();
}

void AppModel::setTaskSnapshot(TaskStoreSnapshot value) {
    tasksLoaded_ = true;
    std::shared_ptr<const PersistedState> previous = taskSnapshot_.state;
    publish(taskSnapshot_, std::move(value), &AppModel::taskSnapshotChanged);
    if (core_ && previous != taskSnapshot_.state) {
        // A replaced document is freed where documents are made: the GUI
        // thread is spared the work, and the core thread's allocator gets its
        // memory back for the next read instead of faulting in fresh pages.
        core_->run([document = std::move(previous)]() mutable { document.reset(); });
    }
}
void AppModel::setDestination(std::optional<Destination> value) {
    publish(destination_, value, &AppModel::destinationChanged);
}
void AppModel::setSelectedDay(LocalDay value) {
    publish(selectedDay_, value, &AppModel::selectedDayChanged);
}
void AppModel::setQuickTitle(std::string value) {
    publish(quickTitle_, std::move(value), &AppModel::quickTitleChanged);
}
void AppModel::setSelectedTask(std::optional<FocusTask> value) {
    publish(selectedTask_, std::move(value), &AppModel::selectedTaskChanged);
}
void AppModel::setDurationChoice(DurationChoice value) {
    publish(durationChoice_, value, &AppModel::durationChoiceChanged);
}
void AppModel::setCustomMinutes(std::int64_t value) {
    publish(customMinutes_, value, &AppModel::customMinutesChanged);
}
void AppModel::setSelectedMode(SessionMode value) {
    publish(selectedMode_, value, &AppModel::selectedModeChanged);
}
void AppModel::setSelectedGroupID(std::optional<Uuid> value) {
    publish(selectedGroupID_, value, &AppModel::selectedGroupIDChanged);
}
void AppModel::setDomainInput(std::string value) {
    publish(domainInput_, std::move(value), &AppModel::domainInputChanged);
}
void AppModel::setEditorError(std::optional<std::string> value) {
    publish(editorError_, std::move(value), &AppModel::editorErrorChanged);
}
void AppModel::setReminderWarning(std::optional<std::string> value) {
    publish(reminderWarning_, std::move(value), &AppModel::reminderWarningChanged);
}
void AppModel::setReviewDate(Instant value) {
    publish(reviewDate_, value, &AppModel::reviewDateChanged);
}
void AppModel::setNow(Instant value) {
    publish(now_, value, &AppModel::nowChanged);
}
void AppModel::setProtectionError(std::optional<std::string> value) {
    publish(protectionError_, std::move(value), &AppModel::protectionErrorChanged);
}
void AppModel::setPairedDeviceProtection(std::map<std::string, DeviceProtectionStatus> value) {
    publish(pairedDeviceProtection_, std::move(value), &AppModel::pairedDeviceProtectionChanged);
}
void AppModel::setPairedDevices(std::vector<PairedDevice> value) {
    publish(pairedDevices_, std::move(value), &AppModel::pairedDevicesChanged);
}
void AppModel::setPairingState(PairingState value) {
    publish(pairingState_, value, &AppModel::pairingStateChanged);
}
void AppModel::setBackupStatus(std::string value) {
    publish(backupStatus_, std::move(value), &AppModel::backupStatusChanged);
}

void AppModel::receiveEngineState(SessionEngineState state) {
    engine_ = std::move(state);
    emit engineChanged();
    emit changed();
}

// ---- Derived values ---------------------------------------------------------

const std::vector<FocusTask>& AppModel::tasks() const {
    return taskSnapshot_.state->tasks;
}

std::optional<FocusTask> AppModel::activeTask() const {
    for (const FocusTask& task : tasks()) {
        if (task.status == TaskStatus::active || task.status == TaskStatus::paused) {
            return task;
        }
    }
    return std::nullopt;
}

DomainGroup AppModel::selectedGroup() const {
    if (selectedGroupID_) {
        if (auto group = engine_.group(*selectedGroupID_)) {
            return *group;
        }
    }
    if (!engine_.groups.empty()) {
        return engine_.groups.front();
    }
    return DomainGroup::socialDistractions();
}

double AppModel::duration() const {
    const std::int64_t minutes =
        durationChoice_ == DurationChoice::custom ? customMinutes_ : durationChoice_.rawValue();
    // In floating point: a custom length outside the stepper's range cannot
    // overflow here, and the engine judges the length.
    return static_cast<double>(minutes) * 60.0;
}

std::string AppModel::countdown() const {
    return format(engine_.remainingTime(now_));
}

PairingViewModel AppModel::pairedDevicesPresentation() const {
    PairingViewModel::Inputs inputs;
    inputs.pairingState =
        hasCrossDeviceCoordinator_ ? pairingState_ : PairingState::waitingForICloud;
    inputs.devices = pairedDevices_;
    inputs.protectionStatuses = pairedDeviceProtection_;
    if (engine_.activeSession) {
        inputs.sessionMode = engine_.activeSession->mode == SessionMode::strict
                                 ? SyncedSessionMode::strict
                                 : SyncedSessionMode::flexible;
    }
    inputs.now = now_;
    return PairingViewModel::make(inputs, shortTimeFormatter_);
}

namespace {

// The seven days of the planning week holding `date`, Monday first; the seven
// days from `date` when the calendar cannot place its week.
std::vector<LocalDay> daysInWeek(Instant date, const Calendar& planning) {
    const auto week = planning.weekInterval(date);
    const Instant start = week ? week->start : date;
    std::vector<LocalDay> days;
    days.reserve(7);
    for (std::int64_t offset = 0; offset < 7; ++offset) {
        const auto day = planning.addingDays(offset, start);
        if (!day) {
            continue;
        }
        if (const auto local = LocalDay::containing(*day, planning)) {
            days.push_back(*local);
        }
    }
    return days;
}

} // namespace

std::vector<LocalDay> AppModel::weekDays() const {
    return daysInWeek(selectedDay_.date(calendar_).value_or(now_), planningCalendar_);
}

std::vector<LocalDay> AppModel::reviewWeekDays() const {
    return daysInWeek(reviewDate_, planningCalendar_);
}

const std::vector<FocusTask>& AppModel::selectedDayTasks() const {
    DerivedCache& cache = *derived_;
    if (!madeFrom(cache.queueDocument, taskSnapshot_.state) || cache.queueDay != selectedDay_) {
        cache.queue = PlannerEngine::queueTasks(tasks(), selectedDay_);
        cache.queueDocument = taskSnapshot_.state;
        cache.queueDay = selectedDay_;
    }
    return cache.queue;
}

bool AppModel::isTaskDocument(const std::weak_ptr<const PersistedState>& seen) const {
    return madeFrom(seen, taskSnapshot_.state);
}

std::optional<FocusTask> AppModel::nextTask() const {
    // The day's queue holds every task the day's next task can be, already
    // in queue order, so choosing from it gives the same task as choosing
    // from all tasks, without a pass over them on every heartbeat.
    return PlannerEngine::nextTask(selectedDayTasks(), selectedDay_, now_, calendar_);
}

WorkloadSummary AppModel::workload(const LocalDay& day) const {
    DerivedCache& cache = *derived_;
    if (!madeFrom(cache.workloadDocument, taskSnapshot_.state)) {
        cache.workloads.clear();
        cache.workloadDocument = taskSnapshot_.state;
    }
    auto [entry, added] = cache.workloads.try_emplace(day);
    if (added) {
        entry->second = PlannerEngine::workload(tasks(), day);
    }
    return entry->second;
}

const WeeklyReview& AppModel::weeklyReview() const {
    DerivedCache& cache = *derived_;
    if (!madeFrom(cache.reviewDocument, taskSnapshot_.state) || cache.reviewDate != reviewDate_) {
        cache.review = RecommendationEngine::review(reviewDate_, tasks(), planningCalendar_);
        cache.reviewDocument = taskSnapshot_.state;
        cache.reviewDate = reviewDate_;
    }
    return cache.review;
}

std::vector<PlanningProposal> AppModel::pendingProposals() const {
    std::vector<PlanningProposal> pending;
    for (const PlanningProposal& proposal : taskSnapshot_.state->proposals) {
        if (proposal.status == ProposalStatus::pending) {
            pending.push_back(proposal);
        }
    }
    return pending;
}

double AppModel::focusedSeconds(const FocusTask& task, Instant now) {
    double seconds = task.accumulatedFocusSeconds;
    if (task.activeSegmentStartedAt) {
        const double running = now.secondsSince(*task.activeSegmentStartedAt);
        if (running > 0) {
            seconds += running;
        }
    }
    return seconds;
}

std::string AppModel::elapsedText(const FocusTask& task) const {
    return format(focusedSeconds(task, now_));
}

std::string AppModel::focusedDurationText(const FocusTask& task) const {
    return focusedDurationText(focusedSeconds(task, now_));
}

std::string AppModel::format(double seconds) {
    std::int64_t n = saturatingWhole(std::floor(seconds));
    if (n < 0) {
        n = 0;
    }
    char text[48];
    if (n < 3600) {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(n / 60),
                      static_cast<long long>(n % 60));
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(n / 3600),
                      static_cast<long long>(n % 3600 / 60), static_cast<long long>(n % 60));
    }
    return text;
}

std::string AppModel::focusedDurationText(double seconds) {
    const std::int64_t minutes = saturatingWhole(seconds / 60.0);
    if (minutes < 1) {
        return "Less than 1m focused";
    }
    if (minutes >= 60) {
        return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m focused";
    }
    return std::to_string(minutes) + "m focused";
}

std::string AppModel::dayLabel(const LocalDay& day) const {
    const auto start = day.date(calendar_);
    if (!start) {
        return {};
    }
    return derived_->dayLabels.weekdayAndDay(*start);
}

const DateText& AppModel::dateText() const {
    return derived_->dayLabels;
}

// ---- Core thread plumbing ---------------------------------------------------

Instant AppModel::advanceClock() {
    setNow(clock_());
    return now_;
}

bool AppModel::refuseWithoutStorage() {
    if (!storageError_) {
        return false;
    }
    setEditorError(storageError_);
    return true;
}

namespace {

std::string protectedTodayText(const std::filesystem::path& file) {
    return "Protected today \u00b7 " + file.filename().string();
}

} // namespace

// ---- Recovery and heartbeat -------------------------------------------------

QFuture<void> AppModel::recover() {
    const Instant now = advanceClock();
    if (storageError_) {
        return refreshPairedProtection();
    }
    struct Recovered {
        std::optional<std::string> protectionError;
        std::optional<Uuid> firstGroupID;
        TaskStoreSnapshot snapshot;
        std::optional<BlockSession> activeSession;
    };
    // The bridge's steps follow the published recovery, each awaited in turn.
    auto session = std::make_shared<std::optional<BlockSession>>();
    auto recovered = onCore(
        [now](AppServices& s) {
            s.focusCoordinator->recover(now);
            auto protectionError = protectionErrorOf(s);
            auto groupID = firstGroupID(*s.engine);
            auto snapshot = s.taskStore->snapshot();
            return Recovered{std::move(protectionError), groupID, std::move(snapshot),
                             s.engine->activeSession()};
        },
        [this, session](Recovered r) {
            setProtectionError(std::move(r.protectionError));
            setSelectedGroupID(r.firstGroupID);
            setTaskSnapshot(std::move(r.snapshot));
            *session = std::move(r.activeSession);
        });
    // Then the day's backup, a copy of the whole file: the pages lay out the
    // tasks meanwhile.
    auto backedUp = andThen(recovered, this, [this, now] {
        return onCore([now](AppServices& s) { return dailyBackupOfData(s, now); },
                      [this](std::optional<Outcome<std::filesystem::path>> backup) {
                          // Without data yet, the day's backup is made by the
                          // first heartbeat that finds the state file.
                          dailyBackupOwed_ = !backup;
                          if (backup) {
                              publishDailyBackup(std::move(*backup));
                          }
                      });
    });
    auto synced = andThen(backedUp, this, [this, session] {
        return *session ? syncSessionTransition(*session) : finishedFuture();
    });
    return andThen(synced, this, [this] { return refreshPairedProtection(); });
}

QFuture<void> AppModel::heartbeat() {
    if (!heartbeatInFlight_.isFinished()) {
        return heartbeatInFlight_;
    }
    const Instant now = clock_();
    setNow(now);
    if (storageError_) {
        heartbeatInFlight_ = refreshPairedProtection();
        return heartbeatInFlight_;
    }
    struct Beat {
        TaskStoreSnapshot snapshot;
        std::optional<std::string> protectionError;
        std::optional<Outcome<std::filesystem::path>> backup;
    };
    auto beat = onCore(
        [now, backupOwed = dailyBackupOwed_](AppServices& s) {
            // A prompt the user just dismissed is not put up again every second.
            if (!s.runner->recentlyDismissed(now)) {
                s.engine->tick(now);
            }
            auto snapshot = s.taskStore->snapshot();
            auto backup = backupOwed ? dailyBackupOfData(s, now) : std::nullopt;
            return Beat{std::move(snapshot), protectionErrorOf(s), std::move(backup)};
        },
        [this](Beat b) {
            setTaskSnapshot(std::move(b.snapshot));
            setProtectionError(std::move(b.protectionError));
            if (b.backup && dailyBackupOwed_) {
                dailyBackupOwed_ = false;
                publishDailyBackup(std::move(*b.backup));
            }
        });
    heartbeatInFlight_ = andThen(beat, this, [this] { return refreshPairedProtection(); });
    return heartbeatInFlight_;
}

QFuture<void> AppModel::refreshTasks() {
    if (storageError_) {
        return finishedFuture();
    }
    return onCore([](AppServices& s) { return s.taskStore->snapshot(); },
                  [this](TaskStoreSnapshot snapshot) { setTaskSnapshot(std::move(snapshot)); });
}

QFuture<void> AppModel::createDailyBackup() {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        setBackupStatus("Backup needs attention");
        return finishedFuture();
    }
    return onCore([now](AppServices& s) { return dailyBackupOfData(s, now); },
                  [this](std::optional<Outcome<std::filesystem::path>> backup) {
                      if (!backup) {
                          // Said without an alert: nothing is wrong.
                          dailyBackupOwed_ = true;
                          setBackupStatus(nothingToBackUpText);
                          return;
                      }
                      dailyBackupOwed_ = false;
                      publishDailyBackup(std::move(*backup));
                  });
}

void AppModel::publishDailyBackup(Outcome<std::filesystem::path> backup) {
    if (backup.succeeded()) {
        setBackupStatus(protectedTodayText(*backup.value));
    } else {
        setBackupStatus("Backup needs attention");
        setEditorError(std::move(backup.error));
    }
}

QFuture<void> AppModel::retryProtection() {
    advanceClock();
    if (storageError_) {
        return finishedFuture();
    }
    // The status line reads as the heartbeat will: the coordinator's problem
    // first (it follows the engine, so a reapply that worked clears it).
    return onCore(
        [](AppServices& s) {
            s.engine->retryProtection();
            return protectionErrorOf(s);
        },
        [this](std::optional<std::string> error) { setProtectionError(std::move(error)); });
}

// ---- Cross-device bridge ----------------------------------------------------

SyncedSessionIntent AppModel::intentFor(const BlockSession& session,
                                        SyncedSessionState state) const {
    return SyncedSessionIntent{
        .sessionID = session.id,
        .profileID = restrictionProfileID(),
        .mode = session.mode == SessionMode::strict ? SyncedSessionMode::strict
                                                    : SyncedSessionMode::flexible,
        .startedAt = session.startedAt,
        .endsAt = session.endsAt,
        .revision = syncRevision_,
        .state = state,
        .sourceDeviceID = syncDeviceID_.value_or(std::string()),
    };
}

namespace {

using ProtectionTable = std::map<std::string, DeviceProtectionStatus>;

// The protection of every phone of the coordinator's snapshot for one session.
ProtectionTable protectionStatuses(const CrossDeviceSessionCoordinator& coordinator,
                                   const Uuid& sessionID, Instant now) {
    ProtectionTable table;
    for (const PairedDevice& device : coordinator.snapshot().devices) {
        if (device.platform == FocusDevicePlatform::iOS) {
            table.insert_or_assign(device.id,
                                   coordinator.protectionStatus(device.id, sessionID, now));
        }
    }
    return table;
}

} // namespace

QFuture<void> AppModel::syncSessionTransition(std::optional<BlockSession> session) {
    SyncedSessionState state = SyncedSessionState::active;
    if (session) {
        lastSyncedSession_ = session;
    } else {
        if (!lastSyncedSession_) {
            return finishedFuture();
        }
        state = SyncedSessionState::ended;
    }
    const BlockSession& subject = *lastSyncedSession_;
    syncRevision_ = SessionIntentRevision::value(subject.startedAt, state);
    if (!hasCrossDeviceCoordinator_ || !syncDeviceID_) {
        return finishedFuture();
    }
    const SyncedSessionIntent intent = intentFor(subject, state);
    const Instant now = now_;
    return onCore(
        [intent, now](AppServices& s) {
            try {
                s.crossDeviceCoordinator->publish(intent, now);
            } catch (const std::exception&) {
                // Dropped: the phones' statuses are refreshed all the same.
            }
            return protectionStatuses(*s.crossDeviceCoordinator, intent.sessionID, now);
        },
        [this](ProtectionTable table) { setPairedDeviceProtection(std::move(table)); });
}

QFuture<void> AppModel::refreshPairedProtection() {
    if (!hasCrossDeviceCoordinator_) {
        setPairingState(PairingState::waitingForICloud);
        setPairedDevices({});
        return finishedFuture();
    }
    std::optional<Uuid> sessionID;
    if (engine_.activeSession) {
        sessionID = engine_.activeSession->id;
    } else if (lastSyncedSession_) {
        sessionID = lastSyncedSession_->id;
    }
    const Instant now = now_;
    struct Refreshed {
        bool refreshed = false;
        std::vector<PairedDevice> phones;
        std::optional<ProtectionTable> statuses;
    };
    return onCore(
        [now, sessionID](AppServices& s) {
            Refreshed r;
            try {
                s.crossDeviceCoordinator->refresh(now);
                r.refreshed = true;
            } catch (const std::exception&) {
                // Shown as offline; the held snapshot still lists the phones.
            }
            for (const PairedDevice& device : s.crossDeviceCoordinator->snapshot().devices) {
                if (device.platform == FocusDevicePlatform::iOS) {
                    r.phones.push_back(device);
                }
            }
            if (sessionID) {
                r.statuses = protectionStatuses(*s.crossDeviceCoordinator, *sessionID, now);
            }
            return r;
        },
        [this](Refreshed r) {
            setPairingState(r.refreshed ? PairingState::paired : PairingState::offline);
            setPairedDevices(std::move(r.phones));
            setPairedDeviceProtection(r.statuses ? std::move(*r.statuses) : ProtectionTable{});
        });
}

} // namespace kestrelane
