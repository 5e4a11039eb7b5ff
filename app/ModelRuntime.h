#pragma once

// Internal to the model's sources: what every part of the model shares, and
// how a part hands its engine work to the core thread and publishes the
// result on the GUI thread.

#include "app/AppEnvironment.h"
#include "app/AppServices.h"
#include "app/CoreThread.h"
#include "app/DateText.h"
#include "app/FutureChain.h"
#include "app/PublishedState.h"
#include "core/support/Calendar.h"
#include "core/support/ThreadHandOff.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace kestrelane {

// What a user action needs of the data before it runs (ModelRuntime::act).
enum class ActionNeeds {
    // The state file read and usable: a change of the data.
    data,
    // Only the data folder: work on the hosts file (a reapply, a leftover
    // block's removal), which the state file's problems do not hold up;
    // refused without a word, as nothing offers it without a data folder.
    dataFolder,
    // The data folder, with something read of the state file: the ways back
    // while it is missing or cannot be read (a restore, a fresh start).
    wayBack,
};

// What an action starts from: the time the clock was set to, and the revision
// of the tasks shown, which a change of the tasks expects to find.
struct ActionStart {
    Instant now;
    std::int64_t revision;
};

// The core thread with the collaborators it owns, the clock, the calendars,
// and the published state, shared by the model's parts on the GUI thread.
//
// Threads: the engines, the task store and the backup manager live on the core
// thread and only ever run there, one job at a time in the order asked, so an
// administrator prompt that stays open never freezes the window. The GUI
// thread never calls them: it receives shared task snapshots and copies of the
// session engine's published values, and every published value changes on the
// GUI thread only.
class ModelRuntime {
public:
    // `context` is the model: results arrive while it lives, and none after.
    // `core` and `services` are absent without a data folder.
    ModelRuntime(QObject& context, std::unique_ptr<CoreThread> core, AppServices* services,
                 Clock clock, const Calendar& calendar, std::optional<std::string> storageError);
    // The collaborators go away on the core thread, after every job already
    // asked for (a privileged write in progress finishes).
    ~ModelRuntime();

    ModelRuntime(const ModelRuntime&) = delete;
    ModelRuntime& operator=(const ModelRuntime&) = delete;

    // Engine work: runs `job` with the collaborators on the core thread, then
    // `apply` with its result on the GUI thread. The future finishes once the
    // result is published (and whatever `apply` started has finished).
    template <class Job, class Apply>
    QFuture<void> onCore(Job job, Apply apply);

    // The way every user action runs: sets the clock (advanceClock); refuses
    // when the data is not there as `needs` asks (`editorError` says why,
    // `refused` runs, and the future is a finished one); otherwise calls
    // `act` with the time and the revision shown, and returns its future.
    template <class Act>
    QFuture<void> act(ActionNeeds needs, Act act, const std::function<void()>& refused = {});

    QObject& context() const { return context_; }
    // Null without a data folder.
    CoreThread* core() const { return core_.get(); }
    // The collaborators as composed (core thread only); null without a data
    // folder.
    const AppServices* services() const { return services_; }

    // Set once the model has built its published state.
    void attach(PublishedState& state) { state_ = &state; }
    PublishedState& state() const { return *state_; }

    const Clock& clock() const { return clock_; }
    // The user's calendar, and the same with Monday as first weekday.
    const Calendar& calendar() const { return calendar_; }
    const Calendar& planningCalendar() const { return planningCalendar_; }

    // Sets `now` from the clock (the heartbeat's, or before an action, so a
    // tray action taken while the window is closed is not stamped with the
    // last heartbeat's time); a new calendar day moves the shown day and week
    // that were the current ones.
    Instant advanceClock();
    // Whether the data folder was found (and the collaborators built).
    bool hasStorage() const { return !storageError_; }
    // The calendar's dates, for the texts the model makes.
    const DateText& dateText() const { return dateText_; }
    const std::optional<std::string>& storageError() const { return storageError_; }

private:
    // True (and, but for `dataFolder`, `editorError` set) when the data is
    // not there as `needs` asks: without a data folder; for `data` and `wayBack` also while the
    // state file waits to be opened (nothing read yet that an action could
    // change); for `data` also while the state file is missing or cannot be
    // read (dataFileProblem): nothing is saved until the user chooses a way
    // back.
    bool refuses(ActionNeeds needs);

    QObject& context_;
    std::unique_ptr<CoreThread> core_;
    AppServices* services_ = nullptr; // owned by, and used only on, the core thread
    PublishedState* state_ = nullptr;
    Clock clock_;
    Calendar calendar_;
    Calendar planningCalendar_;
    std::optional<std::string> storageError_;
    DateText dateText_;
};

template <class Act>
QFuture<void> ModelRuntime::act(ActionNeeds needs, Act act, const std::function<void()>& refused) {
    const Instant now = advanceClock();
    if (refuses(needs)) {
        if (refused) {
            refused();
        }
        return finishedFuture();
    }
    return act(ActionStart{now, state_->taskSnapshot().revision});
}

template <class Job, class Apply>
QFuture<void> ModelRuntime::onCore(Job job, Apply apply) {
    AppServices* services = services_;
    using Result = std::invoke_result_t<Job&, AppServices&>;
    QFuture<Result> future =
        core_->run([services, job = std::move(job)]() mutable { return job(*services); });
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    QObject* context = &context_;
    const CoreThread* core = core_.get();
    // Should the model go away before the job's result arrives, nothing is
    // applied and the operation's future ends cancelled.
    whenFinished(std::move(future), context,
                 [context, core, apply = std::move(apply), done](QFuture<Result> finished) mutable {
                     takeOver(core);
                     auto applied = [&] {
                         if constexpr (std::is_void_v<Result>) {
                             return apply();
                         } else {
                             return apply(finished.takeResult());
                         }
                     };
                     // An `apply` that starts further work returns its future:
                     // the operation ends when that has finished too.
                     if constexpr (std::is_same_v<decltype(applied()), QFuture<void>>) {
                         whenFinished(applied(), context,
                                      [done](const QFuture<void>&) { done->finish(); });
                     } else {
                         applied();
                         done->finish();
                     }
                 });
    return result;
}

} // namespace kestrelane
