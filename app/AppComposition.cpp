// The app's composition root: finds the data folders, opens the state file and
// builds every collaborator, in a fixed order, on the core thread that will own
// them for the whole run.

#include "AppModel.h"
#include "AppServices.h"
#include "CoreThread.h"
#include "LocalNotificationEngine.h"
#include "SessionEngineState.h"
#include "blocking/HostsBlockingEngine.h"
#include "blocking/HostsHelperLocation.h"
#include "blocking/LinuxPrivilegedCommandRunner.h"
#include "store/LocalStore.h"

#include <QMetaObject>
#include <QPointer>
#include <stdexcept>

namespace kestrelane {

namespace {

constexpr const char* recoveryPrefix =
    "Your Kestrelane data could not be opened. The original file was left untouched: ";

struct Composed {
    AppServices* services = nullptr;
    SessionEngineState blockingSessions;
    std::optional<std::string> recoveryMessage;
};

// Runs on the core thread.
Composed composeServices(const AppEnvironment& environment, const DataLocations& locations) {
    Composed composed;
    // Saves keep "State Backups" bounded by the app's own clock and calendar.
    const LocalStore store(
        locations.stateFile,
        StateBackupRetention{.now = environment.clock,
                             .calendar = [calendar = environment.calendar] { return calendar; }});

    std::shared_ptr<TaskStore> taskStore;
    try {
        store.migrateToCurrentSchema();
        taskStore = std::make_shared<TaskStore>(store);
    } catch (const std::exception& error) {
        // The app still starts, from the initial state in memory; the file is
        // left exactly as it is.
        taskStore = std::make_shared<TaskStore>(store, PersistedState::initial());
        composed.recoveryMessage = std::string(recoveryPrefix) + error.what();
    }

    auto taskFocus = std::make_shared<TaskSessionEngine>(taskStore, environment.calendar);
    auto runner = std::make_shared<PromptBackoffRunner>(environment.runner, environment.clock,
                                                        environment.promptBackoffSeconds);
    auto hosts = std::make_shared<HostsBlockingEngine>(environment.hostsFile,
                                                       locations.hostsBackupsFolder, runner);
    auto blockingSessions = std::make_shared<SessionEngine>(store, hosts);
    auto focusCoordinator = std::make_shared<FocusCoordinator>(taskFocus, blockingSessions);

    composed.blockingSessions = SessionEngineState::of(*blockingSessions);
    composed.services = new AppServices{
        .blockingSessions = blockingSessions,
        .taskStore = taskStore,
        .taskFocus = taskFocus,
        .focusCoordinator = focusCoordinator,
        .reminders = ReminderCoordinator(environment.notifications),
        .recommendations = RecommendationEngine(taskStore),
        .backups = DataBackupManager(store, locations.dailyBackupFolder),
        .crossDeviceCoordinator = nullptr,
        .syncDeviceID = std::nullopt,
        .calendar = environment.calendar,
        .runner = runner,
    };
    return composed;
}

} // namespace

std::unique_ptr<AppModel> AppModel::compose(AppEnvironment environment) {
    if (!environment.locations) {
        // Without a data folder nothing is built and nothing on disk is
        // touched; the model reports why.
        return std::unique_ptr<AppModel>(new AppModel(nullptr, nullptr, std::move(environment),
                                                      SessionEngineState{}, std::nullopt));
    }
    if (!environment.notifications) {
        throw std::invalid_argument("AppModel::compose needs a notification backend");
    }
    auto core = std::make_unique<CoreThread>();
    const DataLocations locations = *environment.locations;
    Composed composed = core->runAndWait(
        [&environment, &locations] { return composeServices(environment, locations); });
    CoreThread* coreThread = core.get();
    AppServices* services = composed.services;
    std::unique_ptr<AppModel> model(new AppModel(std::move(core), services, std::move(environment),
                                                 std::move(composed.blockingSessions),
                                                 std::move(composed.recoveryMessage)));

    // The engine reports to the model from the core thread; each report is
    // delivered on the GUI thread, in order, and dropped once the model is gone.
    AppModel* target = model.get();
    coreThread->runAndWait([services, target] {
        SessionEngine& sessions = *services->blockingSessions;
        services->subscriptions.push_back(sessions.observe([&sessions, target] {
            QMetaObject::invokeMethod(
                target,
                [target, state = SessionEngineState::of(sessions)]() mutable {
                    target->receiveBlockingSessions(std::move(state));
                },
                Qt::QueuedConnection);
        }));
        services->subscriptions.push_back(sessions.observeSessionChanges([&sessions, target] {
            QMetaObject::invokeMethod(
                target,
                [target, session = sessions.activeSession()] {
                    target->receiveSessionTransition(session);
                },
                Qt::QueuedConnection);
        }));
    });
    return model;
}

std::unique_ptr<AppModel> AppModel::live() {
    const EnvironmentLookup environment = processEnvironment();
    AppEnvironment app;
    try {
        app.locations = DataLocations::resolve(environment);
    } catch (const std::exception& error) {
        app.locationsError = error.what();
    }
    app.hostsFile = std::filesystem::path(systemHostsFile);
    app.runner = std::make_shared<LinuxPrivilegedCommandRunner>(hostsHelperForThisProgram(),
                                                                "/usr/bin/pkexec");
    app.calendar = Calendar::current(environment);
    app.clock = [] { return Instant::now(); };
    if (app.locations) {
        app.notifications = std::make_shared<LocalNotificationEngine>(
            QDBusConnection::sessionBus(),
            app.locations->dataFolder / LocalNotificationEngine::pendingFileName, app.clock);
    }
    return compose(std::move(app));
}

} // namespace kestrelane
