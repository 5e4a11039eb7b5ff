// The app's composition root: finds the data folders, opens the state file and
// builds every collaborator, in a fixed order, for the core thread that owns
// them for the whole run.

#include "app/AppModel.h"
#include "app/AppServices.h"
#include "app/BackupActions.h"
#include "app/CoreThread.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/HeartbeatLoop.h"
#include "app/LocalNotificationEngine.h"
#include "app/ModelRuntime.h"
#include "app/PromptBackoffRunner.h"
#include "app/QueuedCall.h"
#include "app/SessionEngineState.h"
#include "app/StateFileOpening.h"
#include "app/TaskStoreOpening.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/HostsHelperLocation.h"
#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/blocking/SessionEngine.h"
#include "core/planning/FocusCoordinator.h"
#include "core/planning/TaskSessionEngine.h"
#include "core/store/LocalStore.h"
#include "core/store/TaskStore.h"

#include <QPointer>
#include <stdexcept>

namespace kestrelane {

namespace {

struct Composed {
    AppServices* services = nullptr;
    SessionEngineState blockingSessions;
};

// The state file's store. Saves keep "State Backups" bounded by the app's own
// clock and calendar. Nothing in the app reads the audit log: a file that a
// save wrote keeps it as read, and saves write it back so.
LocalStore stateStore(const AppEnvironment& environment, const DataLocations& locations) {
    return LocalStore(locations.stateFile,
                      StateBackupRetention{
                          .now = environment.clock,
                          .calendar = [calendar = environment.calendar] { return calendar; }},
                      LocalStore::Reading::auditLogAsStored)
        .withLockWait({.bound = environment.dataFileWait});
}

// Plain objects, built on the GUI thread while the core thread reads the state
// file; from then on only jobs of the core thread use them (its job queue hands
// them over).
Composed composeServices(const AppEnvironment& environment, const DataLocations& locations,
                         const StateFileOpening& opening) {
    Composed composed;
    // Copies share what the opening reads.
    const LocalStore& store = opening.store();

    // The document is taken over by openTaskStore, the core thread's next job.
    auto taskStore = std::make_shared<TaskStore>(store, PersistedState::initial());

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
        .calendar = environment.calendar,
        .runner = runner,
        .hostsWatch = FileChangeWatch(environment.hostsFile),
        .dataFileWait = opening.dataFileWait(),
    };
    return composed;
}

} // namespace

std::unique_ptr<AppModel> AppModel::compose(AppEnvironment environment) {
    if (!environment.locations) {
        // Without a data folder nothing is built and nothing on disk is
        // touched; the model reports why.
        return std::unique_ptr<AppModel>(
            new AppModel(nullptr, nullptr, std::move(environment), SessionEngineState{}));
    }
    if (!environment.notifications) {
        throw std::invalid_argument("AppModel::compose needs a notification backend");
    }
    std::shared_ptr<StateFileOpening> opening = environment.stateFileOpening;
    if (!opening) {
        opening =
            std::make_shared<StateFileOpening>(stateStore(environment, *environment.locations));
    }
    std::unique_ptr<CoreThread> core = opening->takeCore();
    if (!core) {
        throw std::invalid_argument("AppModel::compose takes a state file opening once");
    }
    Composed composed = composeServices(environment, *environment.locations, *opening);
    CoreThread* coreThread = core.get();
    AppServices* services = composed.services;
    std::unique_ptr<AppModel> model(new AppModel(std::move(core), services, std::move(environment),
                                                 std::move(composed.blockingSessions)));

    // The engine reports to the model from the core thread; each report is
    // delivered on the GUI thread, in order, and dropped once the model is gone.
    AppModel* target = model.get();
    coreThread->run([services, target] {
        SessionEngine& sessions = *services->blockingSessions;
        services->subscriptions.push_back(sessions.observe([&sessions, target] {
            queueCall(
                target,
                [target, state = SessionEngineState::of(sessions)]() mutable {
                    target->receiveBlockingSessions(std::move(state));
                },
                Qt::QueuedConnection);
        }));
    });

    // Taken over without waiting: the window is built meanwhile (the pages
    // show that the tasks are still loading), and every job asked for later
    // runs after it, on the document read.
    // Heard on the core thread, published on the GUI thread.
    opening->dataFileWait()->listen([target](bool waiting) {
        queueCall(
            target, [target, waiting] { target->receiveDataFileWaiting(waiting); },
            Qt::QueuedConnection);
    });
    model->runtime_->onCore(
        [opening](AppServices& s) {
            std::exception_ptr migrationFailure;
            try {
                opening->rethrowFailure();
            } catch (...) {
                migrationFailure = std::current_exception();
            }
            return openTaskStore(s, migrationFailure);
        },
        [target](std::optional<std::string> problem) {
            if (problem) {
                target->receiveOpenProblem(std::move(*problem));
            }
        });
    return model;
}

AppEnvironment AppModel::liveEnvironment() {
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
    app.followDataFolder = true;
    if (app.locations) {
        app.stateFileOpening = std::make_shared<StateFileOpening>(stateStore(app, *app.locations));
    }
    return app;
}

std::unique_ptr<AppModel> AppModel::live(AppEnvironment environment) {
    if (environment.locations) {
        environment.notifications = std::make_shared<LocalNotificationEngine>(
            QDBusConnection::sessionBus(),
            environment.locations->dataFolder / LocalNotificationEngine::pendingFileName,
            environment.clock);
    }
    return compose(std::move(environment));
}

HeartbeatLoop* startHeartbeatLoop(AppModel& model, LoopOptions options) {
    HeartbeatLoop::Steps steps{[&model] { return model.heartbeat().recover(); },
                               [&model] { return model.heartbeat().beat(); }};
    auto* loop = new HeartbeatLoop(std::move(steps), options.interval, options.sleeper(), &model);
    QObject::connect(loop, &HeartbeatLoop::finished, loop, &QObject::deleteLater);
    QMetaObject::invokeMethod(loop, &HeartbeatLoop::start, Qt::QueuedConnection);
    return loop;
}

} // namespace kestrelane
