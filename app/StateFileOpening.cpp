#include "StateFileOpening.h"

namespace kestrelane {

StateFileOpening::StateFileOpening(LocalStore store)
    : store_(std::move(store)),
      read_(std::async(std::launch::async, [this] { store_.migrateToCurrentSchema(); }).share()) {}

StateFileOpening::~StateFileOpening() {
    read_.wait();
}

void StateFileOpening::wait() const {
    read_.get();
}

} // namespace kestrelane
