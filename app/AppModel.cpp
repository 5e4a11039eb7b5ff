#include "app/AppModel.h"

#include "app/AppEnvironment.h"
#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/CrossDeviceBridge.h"
#include "app/DerivedValues.h"
#include "app/FocusTimeText.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/LoopSleeper.h"
#include "app/ModelRuntime.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "sync/PairingViewModel.h"

namespace kestrelane {

AppModel::AppModel(std::unique_ptr<CoreThread> core, AppServices* services,
                   AppEnvironment environment, SessionEngineState blockingSessions)
    : QObject(nullptr) {
    std::optional<std::string> storageError;
    if (!environment.locations) {
        storageError = "Kestrelane cannot find your data folder: " + environment.locationsError;
    }
    runtime_ = std::make_unique<ModelRuntime>(*this, std::move(core), services, environment.clock,
                                              environment.calendar, storageError);
    const Instant created = runtime_->clock()();
    const std::optional<Uuid> firstGroupID =
        blockingSessions.groups.empty() ? std::nullopt
                                        : std::optional<Uuid>(blockingSessions.groups.front().id);
    state_ = std::make_unique<PublishedState>(
        [this](PublishedValue which) { emit changed(which); }, runtime_->core(),
        PublishedState::Initial{
            .now = created,
            .today =
                LocalDay::containing(created, runtime_->calendar()).value_or(LocalDay{2001, 1, 1}),
            .blockingSessions = std::move(blockingSessions),
            // No file will be read: the initial state is all there is.
            .tasksLoaded = storageError.has_value(),
        });
    runtime_->attach(*state_);
    derived_ = std::make_unique<DerivedValues>(*state_, runtime_->calendar(),
                                               runtime_->planningCalendar());
    bridge_ = std::make_unique<CrossDeviceBridge>(*runtime_);
    backups_ = std::make_unique<BackupActions>(*runtime_);
    blocking_ = std::make_unique<BlockingActions>(*runtime_, *derived_);
    tasks_ = std::make_unique<TaskActions>(*runtime_, *derived_);
    std::unique_ptr<LoopSleeper> expiryTimer;
    if (!storageError) {
        expiryTimer = environment.expiryTimer ? environment.expiryTimer()
                                              : std::make_unique<ContinuousClockSleeper>();
    }
    heartbeat_ = std::make_unique<HeartbeatAndRecovery>(*runtime_, *backups_, *bridge_,
                                                        std::move(expiryTimer));

    // The engine starts with the seeded group only; recovery replaces it with
    // the first stored group.
    state_->setSelectedGroupID(firstGroupID);
    if (storageError) {
        state_->setEditorError(storageError);
    }
}

AppModel::~AppModel() {
    // The core thread runs every job already asked for (a privileged write in
    // progress finishes) and lets the collaborators go before any part does.
    runtime_.reset();
}

void AppModel::receiveBlockingSessions(SessionEngineState state) {
    state_->setBlockingSessions(std::move(state));
    heartbeat_->followPublishedSession();
}

void AppModel::receiveOpenProblem(std::string message) {
    state_->setEditorError(std::move(message));
}

void AppModel::stopWaitingForDataFile() {
    if (CoreThread* core = runtime_->core()) {
        core->stopWaits();
    }
}

void AppModel::receiveDataFileWaiting(bool waiting) {
    state_->setWaitingForDataFile(waiting);
}

void AppModel::receiveSessionTransition(std::optional<BlockSession> session) {
    bridge_->syncSessionTransition(std::move(session));
}

// ---- Published values ---------------------------------------------------------

const TaskStoreSnapshot& AppModel::taskSnapshot() const {
    return state_->taskSnapshot();
}
const std::optional<Destination>& AppModel::destination() const {
    return state_->destination();
}
const LocalDay& AppModel::selectedDay() const {
    return state_->selectedDay();
}
const std::string& AppModel::quickTitle() const {
    return state_->quickTitle();
}
const std::optional<FocusTask>& AppModel::selectedTask() const {
    return state_->selectedTask();
}
DurationChoice AppModel::durationChoice() const {
    return state_->durationChoice();
}
std::int64_t AppModel::customMinutes() const {
    return state_->customMinutes();
}
SessionMode AppModel::selectedMode() const {
    return state_->selectedMode();
}
const std::optional<Uuid>& AppModel::selectedGroupID() const {
    return state_->selectedGroupID();
}
const std::string& AppModel::domainInput() const {
    return state_->domainInput();
}
const std::optional<std::string>& AppModel::editorError() const {
    return state_->editorError();
}
const std::optional<std::string>& AppModel::reminderWarning() const {
    return state_->reminderWarning();
}
Instant AppModel::reviewDate() const {
    return state_->reviewDate();
}
Instant AppModel::now() const {
    return state_->now();
}
const std::optional<std::string>& AppModel::protectionError() const {
    return state_->protectionError();
}
const std::map<std::string, DeviceProtectionStatus>& AppModel::pairedDeviceProtection() const {
    return state_->pairedDeviceProtection();
}
const std::vector<PairedDevice>& AppModel::pairedDevices() const {
    return state_->pairedDevices();
}
PairingState AppModel::pairingState() const {
    return state_->pairingState();
}
const std::string& AppModel::backupStatus() const {
    return state_->backupStatus().text;
}
BackupStatus::Level AppModel::backupLevel() const {
    return state_->backupStatus().level;
}
bool AppModel::tasksLoaded() const {
    return state_->tasksLoaded();
}
const std::optional<DataFileProblem>& AppModel::dataFileProblem() const {
    return state_->dataFileProblem();
}

bool AppModel::waitingForDataFile() const {
    return state_->waitingForDataFile();
}
const SessionEngineState& AppModel::blockingSessions() const {
    return state_->blockingSessions();
}

// ---- What the user chose --------------------------------------------------------

void AppModel::setDestination(std::optional<Destination> value) {
    state_->setDestination(value);
}
void AppModel::setSelectedDay(LocalDay value) {
    state_->setSelectedDay(value);
}
void AppModel::setQuickTitle(std::string value) {
    state_->setQuickTitle(std::move(value));
}
void AppModel::setSelectedTask(std::optional<FocusTask> value) {
    state_->setSelectedTask(std::move(value));
}
void AppModel::setDurationChoice(DurationChoice value) {
    state_->setDurationChoice(value);
}
void AppModel::setCustomMinutes(std::int64_t value) {
    state_->setCustomMinutes(value);
}
void AppModel::setSelectedMode(SessionMode value) {
    state_->setSelectedMode(value);
}
void AppModel::setSelectedGroupID(std::optional<Uuid> value) {
    state_->setSelectedGroupID(value);
}
void AppModel::setDomainInput(std::string value) {
    state_->setDomainInput(std::move(value));
}
void AppModel::dismissError() {
    state_->setEditorError(std::nullopt);
}

// ---- Derived values -------------------------------------------------------------

bool AppModel::isTaskDocument(const SnapshotIdentity& seen) const {
    return derived_->isTaskDocument(seen);
}
const std::vector<FocusTask>& AppModel::tasks() const {
    return derived_->tasks();
}
std::optional<FocusTask> AppModel::taskInFocus() const {
    return derived_->taskInFocus();
}
std::optional<FocusTask> AppModel::focusCardTask() const {
    return derived_->focusCardTask();
}
DomainGroup AppModel::selectedGroup() const {
    return derived_->selectedGroup();
}
double AppModel::duration() const {
    return derived_->duration();
}
std::string AppModel::countdown() const {
    return derived_->countdown();
}
PairingViewModel AppModel::pairedDevicesPresentation() const {
    return bridge_->pairedDevicesPresentation();
}
std::vector<LocalDay> AppModel::weekDays() const {
    return derived_->weekDays();
}
std::vector<LocalDay> AppModel::reviewWeekDays() const {
    return derived_->reviewWeekDays();
}
const std::vector<FocusTask>& AppModel::selectedDayTasks() const {
    return derived_->selectedDayTasks();
}
std::optional<FocusTask> AppModel::nextTask() const {
    return derived_->nextTask();
}
WorkloadSummary AppModel::workload(const LocalDay& day) const {
    return derived_->workload(day);
}
bool AppModel::isOverloaded(const WorkloadSummary& workload) const {
    return derived_->isOverloaded(workload);
}
std::shared_ptr<const WeekPlan> AppModel::weekPlan() const {
    return derived_->weekPlan();
}
const WeeklyReview& AppModel::weeklyReview() const {
    return derived_->weeklyReview();
}
std::vector<PlanningProposal> AppModel::pendingProposals() const {
    return derived_->pendingProposals();
}
std::string AppModel::elapsedText(const FocusTask& task) const {
    return derived_->elapsedText(task);
}
std::string AppModel::focusedDurationText(const FocusTask& task) const {
    return derived_->focusedDurationText(task);
}
std::string AppModel::dayLabel(const LocalDay& day) const {
    return derived_->dayLabel(day);
}
const DateText& AppModel::dateText() const {
    return derived_->dateText();
}

std::string AppModel::format(double seconds) {
    return elapsedClockText(seconds);
}
std::string AppModel::focusedDurationText(double seconds) {
    return kestrelane::focusedDurationText(seconds);
}

const Calendar& AppModel::calendar() const {
    return runtime_->calendar();
}
const std::string& AppModel::localeName() const {
    return runtime_->calendar().localeID();
}
Instant AppModel::currentInstant() const {
    return runtime_->clock()();
}

// ---- Recovery and heartbeat -----------------------------------------------------

QFuture<void> AppModel::recover() {
    return heartbeat_->recover();
}
QFuture<void> AppModel::heartbeat() {
    return heartbeat_->heartbeat();
}
QFuture<void> AppModel::refreshTasks() {
    return tasks_->refreshTasks();
}
QFuture<void> AppModel::createDailyBackup() {
    return backups_->createDailyBackup();
}
QFuture<void> AppModel::retryProtection() {
    return blocking_->retryProtection();
}

// ---- Task and planning actions ----------------------------------------------------

QFuture<void> AppModel::addTask() {
    return tasks_->addTask();
}
QFuture<void> AppModel::saveTask(const FocusTask& edited, TimeSpent timeSpent) {
    return tasks_->saveTask(edited, timeSpent);
}
QFuture<void> AppModel::moveTask(const FocusTask& task, const LocalDay& day,
                                 std::optional<std::int64_t> position) {
    return tasks_->moveTask(task, day, position);
}
QFuture<void> AppModel::unscheduleTask(const FocusTask& task) {
    return tasks_->unscheduleTask(task);
}
QFuture<void> AppModel::reorderTask(const Uuid& taskID, const Uuid& targetID) {
    return tasks_->reorderTask(taskID, targetID);
}
QFuture<void> AppModel::completeTask(const FocusTask& task) {
    return tasks_->completeTask(task);
}
QFuture<void> AppModel::startTask(const FocusTask& task) {
    return tasks_->startTask(task);
}
QFuture<void> AppModel::resumeTask(const FocusTask& task) {
    return tasks_->resumeTask(task);
}
QFuture<void> AppModel::pauseRunningTask() {
    return tasks_->pauseRunningTask();
}
QFuture<void> AppModel::skipRunningTask() {
    return tasks_->skipRunningTask();
}
QFuture<void> AppModel::generateRecommendations() {
    return tasks_->generateRecommendations();
}
QFuture<void> AppModel::approveProposal(const PlanningProposal& proposal) {
    return tasks_->approveProposal(proposal);
}
QFuture<void> AppModel::dismissProposal(const PlanningProposal& proposal) {
    return tasks_->dismissProposal(proposal);
}
QFuture<void> AppModel::approveAllProposals() {
    return tasks_->approveAllProposals();
}
QFuture<void> AppModel::dismissAllProposals() {
    return tasks_->dismissAllProposals();
}
void AppModel::changeReviewWeek(std::int64_t weeks) {
    tasks_->changeReviewWeek(weeks);
}
std::string AppModel::reminderMessage(const ReminderWarning& warning) {
    return TaskActions::reminderMessage(warning);
}

// ---- Blocking, domain and backup actions ------------------------------------------

QFuture<void> AppModel::startBlockingSession() {
    return blocking_->startSession();
}
QFuture<void> AppModel::endFlexible() {
    return blocking_->endFlexible();
}
QFuture<void> AppModel::addDomain() {
    return blocking_->addDomain();
}
QFuture<void> AppModel::setDomainRuleEnabled(const DomainRule& rule, bool enabled) {
    return blocking_->setRuleEnabled(rule, enabled);
}
QFuture<void> AppModel::removeDomainRule(const DomainRule& rule) {
    return blocking_->removeRule(rule);
}
QFuture<void> AppModel::exportBackup(const std::filesystem::path& destination) {
    return backups_->exportBackup(destination);
}
QFuture<void> AppModel::restoreBackup(const std::filesystem::path& source) {
    return backups_->restoreBackup(source);
}

QFuture<void> AppModel::restoreLatestStateBackup() {
    return backups_->restoreLatestStateBackup();
}

QFuture<void> AppModel::startAfresh() {
    return backups_->startAfresh();
}

// ---- Cross-device bridge ----------------------------------------------------------

const std::optional<BlockSession>& AppModel::lastSyncedSession() const {
    return bridge_->lastSyncedSession();
}

} // namespace kestrelane
