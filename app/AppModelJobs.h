#pragma once

// Internal to the model's sources: how a model operation hands its engine work
// to the core thread and publishes the result on the GUI thread.

#include "AppModel.h"
#include "AppServices.h"
#include "CoreThread.h"
#include "FutureChain.h"

#include <filesystem>
#include <optional>
#include <type_traits>

namespace kestrelane {

template <class Job, class Apply>
QFuture<void> AppModel::onCore(Job job, Apply apply) {
    AppServices* services = services_;
    using Result = std::invoke_result_t<Job&, AppServices&>;
    QFuture<Result> future =
        core_->run([services, job = std::move(job)]() mutable { return job(*services); });
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    // Should the model go away before the job's result arrives, nothing is
    // applied and the operation's future ends cancelled.
    whenFinished(std::move(future), this,
                 [this, apply = std::move(apply), done](QFuture<Result> finished) mutable {
                     auto applied = [&] {
                         if constexpr (std::is_void_v<Result>) {
                             return apply();
                         } else {
                             return apply(finished.takeResult());
                         }
                     };
                     // An `apply` that starts further work returns its future:
                     // the operation ends when that has finished too.
                     if constexpr (std::is_same_v<decltype(applied()), QFuture<void>>) {
                         whenFinished(applied(), this,
                                      [done](const QFuture<void>&) { done->finish(); });
                     } else {
                         applied();
                         done->finish();
                     }
                 });
    return result;
}

// The focus coordinator's protection problem, else the session engine's.
inline std::optional<std::string> protectionErrorOf(const AppServices& services) {
    if (const auto& error = services.focusCoordinator->lastError()) {
        return error;
    }
    return services.engine->lastError();
}

// The day's backup, or none when there is nothing to back up yet: until the
// first change is saved there is no state file, and a new user is not greeted
// by a read error about a file that cannot exist yet.
inline std::optional<Outcome<std::filesystem::path>> dailyBackupOfData(AppServices& services,
                                                                       Instant now) {
    std::error_code error;
    if (!std::filesystem::exists(services.taskStore->store().url(), error) && !error) {
        return std::nullopt;
    }
    return capture([&] { return services.backups.createDailyBackup(now, services.calendar); });
}

inline std::optional<Uuid> firstGroupID(const SessionEngine& engine) {
    const auto& groups = engine.groups();
    return groups.empty() ? std::nullopt : std::optional<Uuid>(groups.front().id);
}

} // namespace kestrelane
