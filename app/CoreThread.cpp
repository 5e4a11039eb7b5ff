/*
 * Runs posted jobs one at a time, in posting order, on one worker thread started by the
 * constructor. `post` appends under the mutex and wakes the loop. The loop waits for a job or a
 * stop, and runs each job outside the lock, so posting never waits behind a running job.
 */
#include "app/CoreThread.h"

namespace kestrelane {

CoreThread::CoreThread() : thread_([this] { loop(); }) {}

CoreThread::~CoreThread() {
    stop_.request_stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CoreThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CoreThread::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return; // stopping, and nothing left to run
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace kestrelane
