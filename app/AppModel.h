#pragma once

#include "AppEnvironment.h"
#include "AppTypes.h"
#include "SessionEngineState.h"
#include "model/BlockSession.h"
#include "model/DomainGroup.h"
#include "model/FocusTask.h"
#include "model/LocalDay.h"
#include "model/PlanningProposal.h"
#include "planning/ReminderWarning.h"
#include "planning/TimeSpent.h"
#include "planning/WeeklyReview.h"
#include "planning/WorkloadSummary.h"
#include "store/TaskStore.h"
#include "support/Calendar.h"
#include "support/Instant.h"
#include "support/Uuid.h"
#include "sync/DeviceProtectionStatus.h"
#include "sync/PairedDevice.h"
#include "sync/PairingState.h"
#include "sync/PairingViewModel.h"
#include "sync/ShortTimeFormatter.h"
#include "sync/SyncedSessionIntent.h"

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

class AppServices;
class CoreThread;
class DateText;
struct WeekPlan;
template <class T>
struct Outcome;

// The application model: the one GUI-thread object behind every page and the
// tray menu. It holds the pages' published state, derives what they show, and
// runs recovery, the heartbeat and every user action.
//
// Threads: the engines, the task store and the backup manager live on one core
// thread (CoreThread) and only ever run there, one job at a time in the order
// asked, so an administrator prompt that stays open never freezes the window.
// The GUI thread never calls them: it receives shared task snapshots and copies
// of the session engine's published values, and every published property
// changes on the GUI thread only. Actions return a QFuture that finishes once
// their results are published.
//
// Every assignment of a published property emits its own signal and `changed()`,
// also when the value is equal: the heartbeat's publications drive the pages'
// clocks. Views coalesce `changed()` into one update per event-loop turn.
class AppModel : public QObject {
    Q_OBJECT

public:
    using Destination = kestrelane::Destination;
    using DurationChoice = kestrelane::DurationChoice;

    // Whether saving a task takes the editor's time spent or keeps the stored
    // focused seconds (the editor's copy is stale and cut to whole minutes).
    using TimeSpent = kestrelane::TimeSpent;

    // The composition root of the running app: the production environment.
    static std::unique_ptr<AppModel> live();
    // Builds every collaborator from `environment`, in the fixed start-up order.
    static std::unique_ptr<AppModel> compose(AppEnvironment environment);

    ~AppModel() override;

    // ---- Published properties ------------------------------------------------

    const TaskStoreSnapshot& taskSnapshot() const { return taskSnapshot_; }
    const std::optional<Destination>& destination() const { return destination_; }
    const LocalDay& selectedDay() const { return selectedDay_; }
    const std::string& quickTitle() const { return quickTitle_; }
    const std::optional<FocusTask>& selectedTask() const { return selectedTask_; }
    DurationChoice durationChoice() const { return durationChoice_; }
    std::int64_t customMinutes() const { return customMinutes_; }
    SessionMode selectedMode() const { return selectedMode_; }
    const std::optional<Uuid>& selectedGroupID() const { return selectedGroupID_; }
    const std::string& domainInput() const { return domainInput_; }
    const std::optional<std::string>& editorError() const { return editorError_; }
    const std::optional<std::string>& reminderWarning() const { return reminderWarning_; }
    Instant reviewDate() const { return reviewDate_; }
    Instant now() const { return now_; }
    const std::optional<std::string>& protectionError() const { return protectionError_; }
    const std::map<std::string, DeviceProtectionStatus>& pairedDeviceProtection() const {
        return pairedDeviceProtection_;
    }
    const std::vector<PairedDevice>& pairedDevices() const { return pairedDevices_; }
    PairingState pairingState() const { return pairingState_; }
    const std::string& backupStatus() const { return backupStatus_; }
    // Whether the task list has been read (it is published with the first
    // snapshot): until then the model holds the initial, empty state, which
    // says nothing about the user's tasks.
    bool tasksLoaded() const { return tasksLoaded_; }
    // "Back Up Now" before anything was saved.
    static constexpr const char* nothingToBackUpText = "Nothing to back up yet";

    void setTaskSnapshot(TaskStoreSnapshot value);
    void setDestination(std::optional<Destination> value);
    void setSelectedDay(LocalDay value);
    void setQuickTitle(std::string value);
    void setSelectedTask(std::optional<FocusTask> value);
    void setDurationChoice(DurationChoice value);
    void setCustomMinutes(std::int64_t value);
    void setSelectedMode(SessionMode value);
    void setSelectedGroupID(std::optional<Uuid> value);
    void setDomainInput(std::string value);
    void setEditorError(std::optional<std::string> value);
    void setReminderWarning(std::optional<std::string> value);
    void setReviewDate(Instant value);
    void setNow(Instant value);
    void setProtectionError(std::optional<std::string> value);
    void setPairedDeviceProtection(std::map<std::string, DeviceProtectionStatus> value);
    void setPairedDevices(std::vector<PairedDevice> value);
    void setPairingState(PairingState value);
    void setBackupStatus(std::string value);

    // Whether `seen` is the document of the current task snapshot. A heartbeat
    // that finds the file unchanged publishes the same document again, so a
    // view that remembers the one it showed can leave its rows alone.
    bool isTaskDocument(const std::weak_ptr<const PersistedState>& seen) const;

    // The session engine's published values, as last reported from the core
    // thread (groups, running session, protection status, last error).
    const SessionEngineState& engine() const { return engine_; }

    // ---- Derived values ------------------------------------------------------

    const std::vector<FocusTask>& tasks() const;
    std::optional<FocusTask> activeTask() const;
    DomainGroup selectedGroup() const;
    double duration() const;
    std::string countdown() const;
    PairingViewModel pairedDevicesPresentation() const;
    std::vector<LocalDay> weekDays() const;
    std::vector<LocalDay> reviewWeekDays() const;
    const std::vector<FocusTask>& selectedDayTasks() const;
    std::optional<FocusTask> nextTask() const;
    // PlannerEngine::workload of the tasks on `day` (the Today page's header
    // and week strip), kept for the document it was worked out from.
    WorkloadSummary workload(const LocalDay& day) const;
    // The Week page's figures for weekDays(): each day's queue and workload
    // and the unscheduled tasks, made once per document and week. A plan never
    // changes; a new document or week gives a new one.
    std::shared_ptr<const WeekPlan> weekPlan() const;
    const WeeklyReview& weeklyReview() const;
    std::vector<PlanningProposal> pendingProposals() const;

    std::string elapsedText(const FocusTask& task) const;
    std::string focusedDurationText(const FocusTask& task) const;
    std::string dayLabel(const LocalDay& day) const;
    // Dates written in the calendar's locale, for the pages' date texts.
    const DateText& dateText() const;

    // The task's focused seconds at `now`: the closed segments plus the
    // running one (never negative).
    static double focusedSeconds(const FocusTask& task, Instant now);
    // "mm:ss" below an hour, "hh:mm:ss" from one hour on; whole seconds
    // rounded down; negative and not-a-number count as zero.
    static std::string format(double seconds);
    // "Less than 1m focused", "59m focused", "1h 30m focused".
    static std::string focusedDurationText(double seconds);

    // The user's current calendar, and the same with Monday as first weekday.
    const Calendar& calendar() const { return calendar_; }
    const Calendar& planningCalendar() const { return planningCalendar_; }
    // The locale whose names and patterns write dates ("en_US", "de_DE").
    const std::string& localeName() const { return calendar_.localeID(); }
    // The clock the model reads "now" from.
    Instant currentInstant() const { return clock_(); }

    // ---- Recovery and heartbeat ----------------------------------------------

    QFuture<void> recover();
    // While a heartbeat is still running, asking again returns that one.
    QFuture<void> heartbeat();
    QFuture<void> refreshTasks();
    QFuture<void> createDailyBackup();
    QFuture<void> retryProtection();

    // ---- Task and planning actions -------------------------------------------

    QFuture<void> addTask();
    QFuture<void> saveTask(const FocusTask& edited, TimeSpent timeSpent = TimeSpent::replace);
    QFuture<void> moveTask(const FocusTask& task, const LocalDay& day,
                           std::optional<std::int64_t> position = std::nullopt);
    QFuture<void> unscheduleTask(const FocusTask& task);
    QFuture<void> reorderTask(const Uuid& taskID, const Uuid& targetID);
    QFuture<void> completeTask(const FocusTask& task);
    QFuture<void> startTask(const FocusTask& task);
    QFuture<void> resumeTask(const FocusTask& task);
    QFuture<void> pauseActiveTask();
    QFuture<void> skipActiveTask();
    QFuture<void> generateRecommendations();
    QFuture<void> approveProposal(const PlanningProposal& proposal);
    QFuture<void> dismissProposal(const PlanningProposal& proposal);
    QFuture<void> approveAllProposals();
    QFuture<void> dismissAllProposals();
    void changeReviewWeek(std::int64_t weeks);
    static std::string reminderMessage(const ReminderWarning& warning);

    // ---- Blocking, domain and backup actions ---------------------------------

    QFuture<void> start();
    QFuture<void> endFlexible();
    QFuture<void> addDomain();
    QFuture<void> setEnabled(const DomainRule& rule, bool enabled);
    QFuture<void> remove(const DomainRule& rule);
    QFuture<void> exportBackup(const std::filesystem::path& destination);
    QFuture<void> restoreBackup(const std::filesystem::path& source);

    // The identifier every session intent names as its restriction profile.
    static Uuid restrictionProfileID();
    // The bridge's record of the last session transition.
    const std::optional<BlockSession>& lastSyncedSession() const { return lastSyncedSession_; }
    std::int64_t syncRevision() const { return syncRevision_; }

signals:
    // Every publication, whichever property it wrote.
    void changed();
    void engineChanged();

    void taskSnapshotChanged();
    void destinationChanged();
    void selectedDayChanged();
    void quickTitleChanged();
    void selectedTaskChanged();
    void durationChoiceChanged();
    void customMinutesChanged();
    void selectedModeChanged();
    void selectedGroupIDChanged();
    void domainInputChanged();
    void editorErrorChanged();
    void reminderWarningChanged();
    void reviewDateChanged();
    void nowChanged();
    void protectionErrorChanged();
    void pairedDeviceProtectionChanged();
    void pairedDevicesChanged();
    void pairingStateChanged();
    void backupStatusChanged();

private:
    AppModel(std::unique_ptr<CoreThread> core, AppServices* services, AppEnvironment environment,
             SessionEngineState engineState, std::optional<std::string> recoveryMessage);

    template <class T>
    void publish(T& field, T value, void (AppModel::*signal)());

    // Engine work: runs `job` with the collaborators on the core thread, then
    // `apply` with its result on the GUI thread.
    template <class Job, class Apply>
    QFuture<void> onCore(Job job, Apply apply);

    // Sets `now` from the clock before an action, so a tray action taken while
    // the window is closed is not stamped with the last heartbeat's time.
    Instant advanceClock();
    // True (and `editorError` set) when the data folder could not be found.
    bool refuseWithoutStorage();
    void receiveEngineState(SessionEngineState state);

    QFuture<void> runTaskChange(const char* action, std::optional<Uuid> taskID,
                                std::function<void(PersistedState&)> change,
                                std::function<void()> afterSuccess);
    // The end of a task-list change: the new snapshot, or the error shown.
    void publishTaskChange(Outcome<TaskStoreSnapshot> result);
    // The same, but after a failure the list is read again before the error
    // shows, for changes that fail when the list moved underneath them.
    QFuture<void> publishTaskChangeOrRefresh(Outcome<TaskStoreSnapshot> result);
    QFuture<void> handleProposal(const PlanningProposal& proposal, bool approve);
    QFuture<void> handleAllProposals(bool approve);
    // The status of a daily backup made, or the alert of one that failed.
    void publishDailyBackup(Outcome<std::filesystem::path> backup);
    QFuture<void> replaceGroups(std::function<bool(std::vector<DomainGroup>&)> change,
                                std::function<void()> afterSuccess);

    // Cross-device bridge.
    QFuture<void> syncSessionTransition(std::optional<BlockSession> session);
    QFuture<void> refreshPairedProtection();
    SyncedSessionIntent intentFor(const BlockSession& session, SyncedSessionState state) const;

    // Published state, in declaration order.
    TaskStoreSnapshot taskSnapshot_;
    std::optional<Destination> destination_ = Destination::today;
    LocalDay selectedDay_;
    std::string quickTitle_;
    std::optional<FocusTask> selectedTask_;
    DurationChoice durationChoice_ = DurationChoice::twentyFive;
    std::int64_t customMinutes_ = 90;
    SessionMode selectedMode_ = SessionMode::flexible;
    std::optional<Uuid> selectedGroupID_;
    std::string domainInput_;
    std::optional<std::string> editorError_;
    std::optional<std::string> reminderWarning_;
    Instant reviewDate_;
    Instant now_;
    std::optional<std::string> protectionError_;
    std::map<std::string, DeviceProtectionStatus> pairedDeviceProtection_;
    std::vector<PairedDevice> pairedDevices_;
    PairingState pairingState_ = PairingState::waitingForICloud;
    std::string backupStatus_ = "Preparing backup\u2026";
    bool tasksLoaded_ = false;
    // The day's backup waits for the state file (there was none at recovery).
    bool dailyBackupOwed_ = false;

    SessionEngineState engine_;

    // Private sync state of the bridge.
    std::optional<BlockSession> lastSyncedSession_;
    std::int64_t syncRevision_ = 0;
    bool hasCrossDeviceCoordinator_ = false;
    std::optional<std::string> syncDeviceID_;

    Calendar calendar_;
    Calendar planningCalendar_;
    Clock clock_;
    ShortTimeFormatter shortTimeFormatter_;
    std::optional<std::string> storageError_;

    // Derived values are pure functions of the published state; the costly
    // ones are kept until one of their inputs is published again.
    struct DerivedCache;
    std::unique_ptr<DerivedCache> derived_;

    QFuture<void> heartbeatInFlight_;

    std::unique_ptr<CoreThread> core_;
    AppServices* services_ = nullptr; // owned by, and used only on, the core thread
};

} // namespace kestrelane
