#include "core/planning/FocusCoordinator.h"

#include "core/blocking/SessionError.h"
#include "core/blocking/SessionRules.h"
#include "core/model/FocusTask.h"
#include "core/planning/FocusSessionLength.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace kestrelane {

FocusCoordinator::FocusCoordinator(std::shared_ptr<TaskSessionEngine> tasks,
                                   std::shared_ptr<SessionEngine> blocking)
    : tasks_(std::move(tasks)), blocking_(std::move(blocking)) {
    if (!tasks_ || !blocking_) {
        throw std::invalid_argument("FocusCoordinator needs both engines");
    }
    followingBlocking_ = blocking_->observe([this] { followBlocking(); });
}

void FocusCoordinator::followBlocking() {
    const ChangeAnnouncer::Scope announcing(changes_);
    const std::optional<std::string>& blockingError = blocking_->lastError();
    if (blocking_->protectionStatus() == ProtectionStatus::active && !blockingError) {
        // Protection is in force: a blocking problem reported earlier (a
        // failed recovery, a missing session, a failed start) is over.
        if (lastError_) {
            publishLastError(std::nullopt);
        }
        mirrorsBlocking_ = true;
        return;
    }
    if (mirrorsBlocking_ && lastError_ != blockingError) {
        publishLastError(blockingError);
        mirrorsBlocking_ = true;
    }
}

Subscription FocusCoordinator::observe(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer));
}

FocusChange FocusCoordinator::start(const Uuid& taskID,
                                    const std::optional<DomainGroup>& blockingGroup,
                                    double duration, SessionMode mode, Instant now,
                                    std::int64_t revision) {
    const ChangeAnnouncer::Scope announcing(changes_);
    TaskSessionEngine::UndoableStart taskStart = tasks_->startUndoably(taskID, now, revision);
    if (!blockingGroup) {
        publishLastError(std::nullopt);
        return {taskStart.started, std::move(taskStart.started)};
    }
    try {
        blocking_->start(*blockingGroup, duration, mode, now);
    } catch (const std::exception& error) {
        // Undone against the start's own revision, not the caller's, back to
        // the task as it was. Should another writer have moved the revision
        // meanwhile, the task stays active; the caller still learns why
        // blocking failed.
        try {
            tasks_->cancelStart(taskStart.before, now, taskStart.started.revision);
        } catch (...) {
        }
        publishLastError(error.what());
        throw;
    }
    publishLastError(std::nullopt);
    // The latest is fresh, so that it holds the stored session; it may also
    // hold what another writer did while the block was being written.
    return {std::move(taskStart.started), tasks_->snapshot()};
}

std::optional<DomainGroup> FocusCoordinator::blockingGroupOf(const FocusTask& task) const {
    if (!task.blockingGroupID) {
        return std::nullopt;
    }
    return blocking_->group(*task.blockingGroupID);
}

FocusChange FocusCoordinator::startTask(const FocusTask& task, SessionMode mode, Instant now,
                                        std::int64_t revision) {
    return start(task.id, blockingGroupOf(task), focusSessionSeconds(task.estimatedMinutes), mode,
                 now, revision);
}

FocusChange FocusCoordinator::pause(Instant now, std::int64_t revision) {
    refuseWhileStrictSessionRuns(now);
    return endFlexibleSessionAfter(tasks_->pause(now, revision), now);
}

FocusChange FocusCoordinator::skip(Instant now, std::int64_t revision) {
    refuseWhileStrictSessionRuns(now);
    return endFlexibleSessionAfter(tasks_->skip(now, revision), now);
}

FocusChange FocusCoordinator::complete(Instant now, std::int64_t revision) {
    return endFlexibleSessionAfter(tasks_->complete(now, revision), now);
}

void FocusCoordinator::recover(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    tasks_->recover(now);
    blocking_->recover(now);
    // An active task whose group nothing blocks is no problem of its own: its
    // session ended on time or from the blocking page, which the running
    // program does not report either, and the data cannot tell those from a
    // start cut short. Only what the session engine found is reported.
    publishLastError(blocking_->lastError());
    mirrorsBlocking_ = true;
}

void FocusCoordinator::refuseWhileStrictSessionRuns(Instant now) const {
    const std::optional<BlockSession>& session = blocking_->activeSession();
    // A strict session whose end is reached no longer holds the task.
    if (session && !canEndNow(*session, now)) {
        throw SessionError::strictSessionLocked();
    }
}

FocusChange FocusCoordinator::endFlexibleSessionAfter(TaskStoreSnapshot changed, Instant now) {
    blocking_->endIfFlexible(now);
    // Ending a session leaves the revision alone; a different one means that
    // another writer changed the tasks meanwhile, and its state is the news.
    TaskStoreSnapshot fresh = tasks_->snapshot();
    if (fresh.revision == changed.revision) {
        return {changed, std::move(changed)};
    }
    return {std::move(changed), std::move(fresh)};
}

void FocusCoordinator::publishLastError(std::optional<std::string> message) {
    lastError_ = std::move(message);
    mirrorsBlocking_ = false;
    changes_.changed();
}

} // namespace kestrelane
