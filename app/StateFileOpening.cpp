#include "StateFileOpening.h"

namespace kestrelane {

StateFileOpening::StateFileOpening(LocalStore store)
    : store_(std::move(store)), core_(std::make_unique<CoreThread>()) {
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
