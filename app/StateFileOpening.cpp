/*
 * Starts the schema migration on a new core thread at construction and lets the GUI thread wait
 * for it through a shared gate. The gate opens when the migration ends or when the store starts
 * waiting for its lock. A failure is kept in a shared exception_ptr for a later core job to
 * rethrow. The jobs capture shared pointers by value, so the gate, the wait and the failure
 * outlive this object.
 */
#include "app/StateFileOpening.h"

namespace kestrelane {

void StateFileOpening::ReadGate::openIt() {
    {
        const std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
}

StateFileOpening::StateFileOpening(LocalStore store)
    : store_(std::move(store)), core_(std::make_unique<CoreThread>()) {
    // The bound stays as given. Each wait is reported to dataFileWait_, and the gate opens as soon
    // as a wait begins, so waitForRead does not hold the GUI for the whole lock wait.
    store_ = store_.withLockWait({.bound = store_.lockWait().bound,
                                  .onWaiting =
                                      [wait = dataFileWait_, gate = readGate_](bool waiting) {
                                          wait->lockWaiting(waiting);
                                          if (waiting) {
                                              gate->openIt();
                                          }
                                      },
                                  .stop = core_->stopToken()});
    core_->run([store = store_, failure = failure_, gate = readGate_] {
        try {
            store.migrateToCurrentSchema();
        } catch (...) {
            *failure = std::current_exception();
        }
        // Opened after the catch, so a failed migration releases waiters too.
        gate->openIt();
    });
}

void StateFileOpening::waitForRead(std::chrono::milliseconds bound) const {
    std::unique_lock lock(readGate_->mutex);
    // The predicate absorbs spurious wakeups; after `bound` this returns even with the gate still
    // closed.
    readGate_->changed.wait_for(lock, bound, [this] { return readGate_->open; });
}

void StateFileOpening::rethrowFailure() const {
    if (*failure_) {
        std::rethrow_exception(*failure_);
    }
}

} // namespace kestrelane
