#pragma once

#include "core/support/ThreadHandOff.h"

#include <QFuture>
#include <QPromise>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>

namespace kestrelane {

// The one thread that owns the engines, the task store and the backup manager.
// Jobs run one at a time in the order they were posted, so an administrator
// prompt that stays open for minutes delays only the jobs behind it, never the
// window. A job's result comes back as a QFuture; continuations attached with
// `.then(context, ...)` run on the context's thread.
class CoreThread {
public:
    CoreThread();
    // Asks for a stop, runs every job already posted (a privileged write in
    // progress is never cut short, but a wait for the state file's lock ends
    // at once), then joins the thread.
    ~CoreThread();

    CoreThread(const CoreThread&) = delete;
    CoreThread& operator=(const CoreThread&) = delete;

    // Posts `job` and returns the future of its result. A job must not throw:
    // engine errors are turned into values by the caller's job.
    template <class Job>
    auto run(Job job) -> QFuture<std::invoke_result_t<Job>> {
        using Result = std::invoke_result_t<Job>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        post([this, promise, job = std::move(job)]() mutable {
            if constexpr (std::is_void_v<Result>) {
                job();
            } else {
                promise->addResult(job());
            }
            // Whoever reacts to the future then sees what the job did.
            handOff(this);
            promise->finish();
        });
        return future;
    }

    // Stopped once the thread is going, or once stopWaits() was asked: the
    // jobs still to run give up their waits (see LockWait) instead of keeping
    // the program from quitting.
    std::stop_token stopToken() const { return stop_.get_token(); }
    // The program is about to end: a wait under way ends at once, and so does
    // every later one; jobs still run.
    void stopWaits() { stop_.request_stop(); }

private:
    void post(std::function<void()> job);
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::stop_source stop_;
    std::thread thread_;
};

} // namespace kestrelane
