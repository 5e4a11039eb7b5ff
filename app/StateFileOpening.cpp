#include "app/StateFileOpening.h"

namespace kestrelane {

StateFileOpening::StateFileOpening(LocalStore store)
    : store_(std::move(store)), core_(std::make_unique<CoreThread>()) {
    store_ = store_.withLockWait(
        {.bound = store_.lockWait().bound,
         .onWaiting = [wait = dataFileWait_](bool waiting) { wait->lockWaiting(waiting); },
         .stop = core_->stopToken()});
    core_->run([store = store_, failure = failure_] {
        try {
            store.migrateToCurrentSchema();
        } catch (...) {
            *failure = std::current_exception();
        }
    });
}

void StateFileOpening::rethrowFailure() const {
    if (*failure_) {
        std::rethrow_exception(*failure_);
    }
}

} // namespace kestrelane
