#pragma once

#include "app/AppTypes.h"
#include "app/PublishedValues.h"

#include <QObject>
#include <memory>
#include <optional>
#include <string>

namespace kestrelane {

class BackupActions;
class BlockingActions;
class Calendar;
class CoreThread;
class DerivedValues;
class HeartbeatAndRecovery;
class Instant;
class ModelRuntime;
class PublishedState;
class TaskActions;
struct AppEnvironment;
struct AppServices;
struct FocusTask;
struct LocalDay;
struct SessionEngineState;
enum class SessionMode;

namespace testing {
class AppModelTesting;
}

// The application model: the one GUI-thread object behind every page and the
// tray menu. It composes parts with one job each and gives the views those
// parts, each declaring its own members once:
//   - published(): the values the pages show (PublishedState, listed in
//     PublishedValues.h), read-only;
//   - derived(): what is worked out from them (queues, workloads, texts);
//   - tasks(), blocking(), backups(): the user's actions;
//   - heartbeat(): recovery at start and the heartbeat.
// This header only declares the parts: a file includes those it uses.
// What only the model itself does stays here: its composition, the setters of
// the user's choices (made from PublishedValues.h), the `changed()` signal,
// and the reports the core thread sends it. The parts share a ModelRuntime:
// the core thread that owns the engines, the task store and the backup
// manager, the clock and the calendars.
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
class AppModel : public QObject {
    Q_OBJECT

public:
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

    // ---- The parts ---------------------------------------------------------------

    const PublishedState& published() const { return *state_; }
    const DerivedValues& derived() const { return *derived_; }
    TaskActions& tasks() { return *tasks_; }
    BlockingActions& blocking() { return *blocking_; }
    BackupActions& backups() { return *backups_; }
    HeartbeatAndRecovery& heartbeat() { return *heartbeat_; }

    // ---- What the user chose -------------------------------------------------------

    // One setter per line of KESTRELANE_USER_CHOICES: setDestination(),
    // setSelectedTask() (which opens the task editor; none closes it), …
#define KESTRELANE_USER_CHOICE_SETTER(Type, name, Name, start) void set##Name(Type value);
    KESTRELANE_USER_CHOICES(KESTRELANE_USER_CHOICE_SETTER)
#undef KESTRELANE_USER_CHOICE_SETTER
    // The user closed the alert of `editorError`.
    void dismissError();

    // ---- The model's own ---------------------------------------------------------

    // The user's current calendar.
    const Calendar& calendar() const;
    // The clock as it reads at this moment; the pages show published().now(),
    // the moment of the last heartbeat or action.
    Instant readClock() const;
    // Whether writing the block asks the administrator for approval: false
    // for an app running as root, which writes it directly.
    bool protectionAsksForApproval() const {
        return protectionAsksForApproval_;
    }
    // The app is about to end: every wait for the data file's lock, under
    // way or still to come, gives up at once (another program's lock must
    // not keep it from quitting). Work already asked for still runs.
    void stopWaitingForDataFile();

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
    // Why the state file could not be opened.
    void receiveOpenProblem(std::string message);
    void receiveDataFileWaiting(bool waiting);

    // In the order they are built, each part after those it uses.
    std::unique_ptr<ModelRuntime> runtime_;
    std::unique_ptr<PublishedState> state_;
    std::unique_ptr<DerivedValues> derived_;
    std::unique_ptr<BackupActions> backups_;
    std::unique_ptr<BlockingActions> blocking_;
    std::unique_ptr<TaskActions> tasks_;
    std::unique_ptr<HeartbeatAndRecovery> heartbeat_;
    bool protectionAsksForApproval_ = true;
};

} // namespace kestrelane
