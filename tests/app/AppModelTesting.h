#pragma once

#include "AppModel.h"
#include "PublishedState.h"

namespace kestrelane::testing {

// The tests' way to what the views cannot write: the model's published values
// (a heartbeat's publication, an error, a warning, a backup status).
class AppModelTesting {
public:
    static PublishedState& published(AppModel& model) { return *model.state_; }
};

inline PublishedState& published(AppModel& model) {
    return AppModelTesting::published(model);
}

} // namespace kestrelane::testing
