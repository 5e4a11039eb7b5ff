#pragma once

#include "app/CoreThread.h"
#include "app/DataFileWait.h"
#include "core/store/LocalStore.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace kestrelane {

// The state file brought to the current schema and read into a store as the
// first job of the core thread, which starts when this is made: the program
// makes it first, so that Qt, the model and the window are set up while the
// file is read. Copies of the store share what it read. Read on the core
// thread, the document lives where every later one is read and freed, which
// then reuses its memory.
//
// The store waits for its lock as `store` says, tells `dataFileWait()` while
// it waits, and stops waiting when the core thread stops.
class StateFileOpening {
public:
    explicit StateFileOpening(LocalStore store);

    StateFileOpening(const StateFileOpening&) = delete;
    StateFileOpening& operator=(const StateFileOpening&) = delete;

    // The store the file is read into. It may be copied at any time; a copy
    // is used only by later jobs of the core thread.
    const LocalStore& store() const { return store_; }
    // The core thread, for the composition (null once taken). Until taken,
    // this owns it and waits for the read when it goes.
    std::unique_ptr<CoreThread> takeCore() { return std::move(core_); }
    // In a later job of the core thread: throws what the read threw.
    void rethrowFailure() const;
    // Waits until the read has ended, or has begun to wait for a lock that
    // another program holds, or `bound` has passed. A program that builds its
    // window after this does not hold the window and the file's bytes in
    // memory at once: the read's buffers are gone by then.
    void waitForRead(std::chrono::milliseconds bound) const;
    // Told of the store's waits for the lock.
    const std::shared_ptr<DataFileWait>& dataFileWait() const { return dataFileWait_; }

private:
    // Open once the read has ended or waits for the lock.
    struct ReadGate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        void openIt();
    };

    std::shared_ptr<DataFileWait> dataFileWait_ = std::make_shared<DataFileWait>();
    std::shared_ptr<ReadGate> readGate_ = std::make_shared<ReadGate>();
    LocalStore store_;
    std::shared_ptr<std::exception_ptr> failure_ = std::make_shared<std::exception_ptr>();
    std::unique_ptr<CoreThread> core_;
};

} // namespace kestrelane
