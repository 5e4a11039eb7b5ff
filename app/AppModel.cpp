/*
 * Builds the GUI-thread model from the core thread, the composed services and the seeded session
 * state, then wires its parts in dependency order: runtime, published state, derived values, the
 * three action parts and the heartbeat. Reports from the core thread arrive through the receive
 * methods, which write into the published state. The user's choices are forwarded to the published
 * state in the same way. The destructor releases the runtime before any other part.
 */
#include "app/AppModel.h"

#include "app/AppEnvironment.h"
#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/LoopSleeper.h"
#include "app/ModelRuntime.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"

namespace kestrelane {

AppModel::AppModel(std::unique_ptr<CoreThread> core, AppServices* services,
                   AppEnvironment environment, SessionEngineState blockingSessions)
    : QObject(nullptr),
      protectionAsksForApproval_(!environment.runner || environment.runner->asksForApproval()) {
    std::optional<std::string> storageError;
    // A missing data folder is the only source of a storage error; it then marks the tasks as
    // loaded, starts no expiry timer and is shown as the editor error.
    if (!environment.locations) {
        storageError = "Kestrelane cannot find your data folder: " + environment.locationsError;
    }
    runtime_ = std::make_unique<ModelRuntime>(*this, std::move(core), services, environment.clock,
                                              environment.calendar, storageError);
    const Instant created = runtime_->clock()();
    // Taken before `blockingSessions` is moved into the initial state below.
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
                                               runtime_->planningCalendar(), runtime_->dateText());
    backups_ = std::make_unique<BackupActions>(*runtime_);
    blocking_ = std::make_unique<BlockingActions>(*runtime_, *derived_);
    tasks_ = std::make_unique<TaskActions>(*runtime_, *derived_);
    std::unique_ptr<LoopSleeper> expiryTimer;
    // Without storage there is no session to expire; otherwise the test's timer is used when
    // given, else a wait on the continuous clock.
    if (!storageError) {
        expiryTimer = environment.expiryTimer ? environment.expiryTimer()
                                              : std::make_unique<ContinuousClockSleeper>();
    }
    std::optional<std::filesystem::path> watchedFolder;
    // The folder that holds the state file is watched only when the environment asks to follow it.
    if (environment.locations && environment.followDataFolder) {
        watchedFolder = environment.locations->stateFile.parent_path();
    }
    heartbeat_ = std::make_unique<HeartbeatAndRecovery>(*runtime_, *backups_,
                                                        std::move(expiryTimer), watchedFolder);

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
    // The new sessions are published first, so the heartbeat follows the state that was just set.
    state_->setBlockingSessions(std::move(state));
    heartbeat_->followPublishedSession();
}

void AppModel::receiveOpenProblem(std::string message) {
    state_->setEditorError(std::move(message));
}

void AppModel::stopWaitingForDataFile() {
    // core() is null when the model was composed without a data folder, and the call then does
    // nothing.
    if (CoreThread* core = runtime_->core()) {
        core->stopWaits();
    }
}

void AppModel::receiveDataFileWaiting(bool waiting) {
    state_->setWaitingForDataFile(waiting);
}

// Expanded once per line of KESTRELANE_USER_CHOICES; each setter moves the value into the
// published-state setter of the same name, and `name` and `start` are unused here.
#define KESTRELANE_USER_CHOICE_SETTER(Type, name, Name, start)                                     \
    void AppModel::set##Name(Type value) {                                                         \
        state_->set##Name(std::move(value));                                                       \
    }
KESTRELANE_USER_CHOICES(KESTRELANE_USER_CHOICE_SETTER)
#undef KESTRELANE_USER_CHOICE_SETTER

void AppModel::dismissError() {
    state_->setEditorError(std::nullopt);
}

const Calendar& AppModel::calendar() const {
    return runtime_->calendar();
}

Instant AppModel::readClock() const {
    // Calls the clock each time, unlike published().now(), which holds the reading from the last
    // heartbeat or action.
    return runtime_->clock()();
}

} // namespace kestrelane
