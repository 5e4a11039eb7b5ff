#pragma once

#include "store/LocalStore.h"

#include <future>

namespace kestrelane {

// The state file brought to the current schema and read into a store on a
// thread of its own, from the moment this is made: the program makes it
// first, so that Qt, the model and the window are set up while the file is
// read. Copies of the store share what it read.
class StateFileOpening {
public:
    explicit StateFileOpening(LocalStore store);
    // Waits for the read.
    ~StateFileOpening();

    StateFileOpening(const StateFileOpening&) = delete;
    StateFileOpening& operator=(const StateFileOpening&) = delete;

    // The store the file is read into. It may be copied at any time; a copy
    // is used only after wait().
    const LocalStore& store() const { return store_; }
    // Waits for the read; throws what it threw (at every call).
    void wait() const;

private:
    LocalStore store_;
    std::shared_future<void> read_;
};

} // namespace kestrelane
