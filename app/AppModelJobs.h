#pragma once

// Internal to the model's sources: how a model operation hands its engine work
// to the core thread and publishes the result on the GUI thread.

#include "AppModel.h"
#include "AppServices.h"
#include "CoreThread.h"

#include <type_traits>

namespace kestrelane {

template <class Job, class Apply>
auto AppModel::onCore(Job job, Apply apply) {
    AppServices* services = services_;
    auto future = core_->run([services, job = std::move(job)]() mutable { return job(*services); });
    auto applied = future.then(this, std::move(apply));
    // An `apply` that starts further work returns its future: the operation
    // ends when that has finished too.
    if constexpr (std::is_same_v<decltype(applied), QFuture<QFuture<void>>>) {
        return applied.unwrap();
    } else {
        return applied;
    }
}

// The focus coordinator's protection problem, else the session engine's.
inline std::optional<std::string> protectionErrorOf(const AppServices& services) {
    if (const auto& error = services.focusCoordinator->lastError()) {
        return error;
    }
    return services.engine->lastError();
}

inline std::optional<Uuid> firstGroupID(const SessionEngine& engine) {
    const auto& groups = engine.groups();
    return groups.empty() ? std::nullopt : std::optional<Uuid>(groups.front().id);
}

} // namespace kestrelane
