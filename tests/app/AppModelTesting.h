#pragma once

#include "app/AppModel.h"
#include "app/ModelRuntime.h"
#include "app/PublishedState.h"

#include <stop_token>

namespace kestrelane::testing {

// The tests' way to what the views cannot write: the model's published values
// (a heartbeat's publication, an error, a warning, a backup status).
class AppModelTesting {
public:
    static PublishedState& published(AppModel& model) { return *model.state_; }
    // Stopped when the model starts to go, before its core thread is joined.
    static std::stop_token quitting(AppModel& model) { return model.runtime_->core()->stopToken(); }
};

inline PublishedState& published(AppModel& model) {
    return AppModelTesting::published(model);
}

} // namespace kestrelane::testing
