#pragma once

#include "app/AppTypes.h"
#include "app/BackupStatus.h"
#include "app/PublishedValues.h"
#include "core/planning/TimeSpent.h"

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

class BackupActions;
class BlockingActions;
class Calendar;
class CoreThread;
class CrossDeviceBridge;
class DateText;
class DerivedValues;
class DeviceProtectionStatus;
class HeartbeatAndRecovery;
class Instant;
class ModelRuntime;
class PublishedState;
class ReminderWarning;
class SnapshotIdentity;
class TaskActions;
class Uuid;
struct AppEnvironment;
struct AppServices;
struct BlockSession;
struct DomainGroup;
struct DataFileProblem;
struct DomainRule;
struct FocusTask;
struct LocalDay;
struct PairedDevice;
struct PairingViewModel;
struct PersistedState;
struct PlanningProposal;
struct SessionEngineState;
struct TaskStoreSnapshot;
struct WeekPlan;
struct WeeklyReview;
struct WorkloadSummary;
enum class PairingState;
enum class SessionMode;

namespace testing {
class AppModelTesting;
}

// The application model: the one GUI-thread object behind every page and the
// tray menu. It owns parts with one job each and gives the views one place to
// read what they show and to ask for what the user did:
//   - PublishedState: the values the pages show (PublishedValues.h);
//   - DerivedValues: what is worked out from them (queues, workloads, texts);
//   - TaskActions, BlockingActions, BackupActions: the user's actions;
//   - HeartbeatAndRecovery: recovery at start and the heartbeat;
//   - CrossDeviceBridge: session transitions told to the user's other devices.
// The parts share a ModelRuntime: the core thread that owns the engines, the
// task store and the backup manager, the clock and the calendars.
//
// Threads: engine work runs on the core thread, one job at a time, so an
// administrator prompt that stays open never freezes the window; every
// published value changes on the GUI thread only. Actions return a QFuture
// that finishes once their results are published. None throws: a failure
// ends in `editorError`.
//
// Every publication that changes a value emits `changed()` with that value,
// and an equal one emits nothing, so the heartbeat (the clock every second,
// the same task document while no one changed the file) reaches only the
// pages that show what moved. A page listens through its page model (see
// PageModel.h), which coalesces into one update per event-loop turn.
// Views write only what the user chose (the setters below); everything else
// is published by the model's own work.
class AppModel : public QObject {
    Q_OBJECT

public:
    using Destination = kestrelane::Destination;
    using DurationChoice = kestrelane::DurationChoice;
    using TimeSpent = kestrelane::TimeSpent;

    // The production environment but for the desktop notifications (which
    // need the application object): made first thing, it starts the core
    // thread reading the state file, which goes on while Qt is set up.
    static AppEnvironment liveEnvironment();
    // The composition root of the running app: `environment` (from
    // liveEnvironment()) with the desktop notifications.
    static std::unique_ptr<AppModel> live(AppEnvironment environment);
    // Builds every collaborator from `environment`, in the fixed start-up order.
    static std::unique_ptr<AppModel> compose(AppEnvironment environment);

    ~AppModel() override;

    // ---- Published values ------------------------------------------------------

    const TaskStoreSnapshot& taskSnapshot() const;
    const std::optional<Destination>& destination() const;
    const LocalDay& selectedDay() const;
    const std::string& quickTitle() const;
    const std::optional<FocusTask>& selectedTask() const;
    DurationChoice durationChoice() const;
    std::int64_t customMinutes() const;
    SessionMode selectedMode() const;
    const std::optional<Uuid>& selectedGroupID() const;
    const std::string& domainInput() const;
    const std::optional<std::string>& editorError() const;
    const std::optional<std::string>& reminderWarning() const;
    Instant reviewDate() const;
    Instant now() const;
    const std::optional<std::string>& protectionError() const;
    const std::map<std::string, DeviceProtectionStatus>& pairedDeviceProtection() const;
    const std::vector<PairedDevice>& pairedDevices() const;
    PairingState pairingState() const;
    // The data-safety page's status line, and whether it asks for attention.
    const std::string& backupStatus() const;
    BackupStatus::Level backupLevel() const;
    // Whether the task list has been read (it is published with the first
    // snapshot): until then the model holds the initial, empty state, which
    // says nothing about the user's tasks.
    bool tasksLoaded() const;
    // Whether the model waits for the state file while another program holds
    // its lock: a wait for the lock is under way, or the file is still to be
    // opened (the heartbeat tries again). Until the file is opened the tasks
    // are not loaded, and the actions are refused.
    bool waitingForDataFile() const;
    // What keeps the app from using the state file, as the last heartbeat
    // found it (none while it reads): gone beside its state backups, not
    // readable, or in a folder that is not the user's alone. While there is
    // one, actions that would save are refused (see restoreLatestStateBackup,
    // restoreBackup and startAfresh for the ways back).
    const std::optional<DataFileProblem>& dataFileProblem() const;
    // The session engine's published values, as last reported from the core
    // thread (groups, running session, protection status, last error).
    const SessionEngineState& blockingSessions() const;

    // ---- What the user chose ---------------------------------------------------

    void setDestination(std::optional<Destination> value);
    void setSelectedDay(LocalDay value);
    void setQuickTitle(std::string value);
    // Opens the task editor on `value`; none closes it.
    void setSelectedTask(std::optional<FocusTask> value);
    void setDurationChoice(DurationChoice value);
    void setCustomMinutes(std::int64_t value);
    void setSelectedMode(SessionMode value);
    void setSelectedGroupID(std::optional<Uuid> value);
    void setDomainInput(std::string value);
    // The user closed the alert of `editorError`.
    void dismissError();

    // ---- Derived values --------------------------------------------------------

    // Whether `seen` is the identity of the current task snapshot. A heartbeat
    // that finds the file unchanged publishes the same document again, so a
    // view that remembers the one it showed can leave its rows alone.
    bool isTaskDocument(const SnapshotIdentity& seen) const;

    const std::vector<FocusTask>& tasks() const;
    // The first task in focus (active or paused) in stored order.
    std::optional<FocusTask> taskInFocus() const;
    // The task the Today page's focus card shows: the task in focus, whatever
    // day is selected, else the selected day's next task.
    std::optional<FocusTask> focusCardTask() const;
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
    // Whether a day of this workload holds more than the daily capacity of
    // the stored preferences.
    bool isOverloaded(const WorkloadSummary& workload) const;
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

    // "mm:ss" below an hour, "hh:mm:ss" from one hour on; whole seconds
    // rounded down; negative and not-a-number count as zero.
    static std::string format(double seconds);
    // "Less than 1m focused", "59m focused", "1h 30m focused".
    static std::string focusedDurationText(double seconds);

    // The user's current calendar.
    const Calendar& calendar() const;
    // The locale whose names and patterns write dates ("en_US", "de_DE").
    const std::string& localeName() const;
    // The clock the model reads "now" from.
    Instant currentInstant() const;

    // ---- Recovery and heartbeat ------------------------------------------------

    QFuture<void> recover();
    // While a heartbeat is still running, asking again returns that one.
    QFuture<void> heartbeat();
    QFuture<void> refreshTasks();
    QFuture<void> createDailyBackup();
    QFuture<void> retryProtection();
    // The app is about to end: every wait for the data file's lock, under
    // way or still to come, gives up at once (another program's lock must
    // not keep it from quitting). Work already asked for still runs.
    void stopWaitingForDataFile();

    // ---- Task and planning actions ---------------------------------------------

    QFuture<void> addTask();
    QFuture<void> saveTask(const FocusTask& edited, TimeSpent timeSpent = TimeSpent::replace);
    QFuture<void> moveTask(const FocusTask& task, const LocalDay& day,
                           std::optional<std::int64_t> position = std::nullopt);
    QFuture<void> unscheduleTask(const FocusTask& task);
    QFuture<void> reorderTask(const Uuid& taskID, const Uuid& targetID);
    QFuture<void> completeTask(const FocusTask& task);
    QFuture<void> startTask(const FocusTask& task);
    QFuture<void> resumeTask(const FocusTask& task);
    // Pause or skip the running task (the one whose timer runs).
    QFuture<void> pauseRunningTask();
    QFuture<void> skipRunningTask();
    QFuture<void> generateRecommendations();
    QFuture<void> approveProposal(const PlanningProposal& proposal);
    QFuture<void> dismissProposal(const PlanningProposal& proposal);
    QFuture<void> approveAllProposals();
    QFuture<void> dismissAllProposals();
    void changeReviewWeek(std::int64_t weeks);
    static std::string reminderMessage(const ReminderWarning& warning);

    // ---- Blocking, domain and backup actions -----------------------------------

    // A blocking session over the selected group, of the chosen length and
    // mode.
    QFuture<void> startBlockingSession();
    QFuture<void> endFlexible();
    // The domain input as a new rule of the selected group.
    QFuture<void> addDomain();
    QFuture<void> setDomainRuleEnabled(const DomainRule& rule, bool enabled);
    QFuture<void> removeDomainRule(const DomainRule& rule);
    QFuture<void> exportBackup(const std::filesystem::path& destination);
    QFuture<void> restoreBackup(const std::filesystem::path& source);
    // The ways back while the data file is missing or cannot be read: the
    // latest state backup restored as restoreBackup() restores a file, or a
    // new, empty data file (only on the user's word: the page confirms first;
    // an unreadable file is kept in "State Backups").
    QFuture<void> restoreLatestStateBackup();
    QFuture<void> startAfresh();

    // ---- Cross-device bridge ---------------------------------------------------

    // The bridge's record of the last session transition.
    const std::optional<BlockSession>& lastSyncedSession() const;

signals:
    // A publication changed `values` (one at a time as the model's parts
    // publish; an assignment of an equal value is not one). Pages follow it
    // through their page models, which pass on only what the page shows.
    void changed(kestrelane::PublishedValues values);

private:
    // Tests write the published values the pages cannot.
    friend class testing::AppModelTesting;

    AppModel(std::unique_ptr<CoreThread> core, AppServices* services, AppEnvironment environment,
             SessionEngineState blockingSessions);

    // Reports from the core thread (see compose()).
    void receiveBlockingSessions(SessionEngineState state);
    void receiveSessionTransition(std::optional<BlockSession> session);
    // Why the state file could not be opened.
    void receiveOpenProblem(std::string message);
    void receiveDataFileWaiting(bool waiting);

    // In the order they are built, each part after those it uses.
    std::unique_ptr<ModelRuntime> runtime_;
    std::unique_ptr<PublishedState> state_;
    std::unique_ptr<DerivedValues> derived_;
    std::unique_ptr<CrossDeviceBridge> bridge_;
    std::unique_ptr<BackupActions> backups_;
    std::unique_ptr<BlockingActions> blocking_;
    std::unique_ptr<TaskActions> tasks_;
    std::unique_ptr<HeartbeatAndRecovery> heartbeat_;
};

} // namespace kestrelane
