#include "core/planning/ReminderCoordinator.h"

#include "core/model/FocusTask.h"
#include "core/planning/ReminderPlanner.h"
#include "core/support/Error.h"

#include <exception>
#include <stdexcept>

namespace kestrelane {

ReminderCoordinator::ReminderCoordinator(std::shared_ptr<ReminderScheduling> scheduler)
    : scheduler_(std::move(scheduler)) {
    if (!scheduler_) {
        throw std::invalid_argument("ReminderCoordinator needs a scheduler");
    }
}

std::optional<ReminderWarning> ReminderCoordinator::sync(const FocusTask& task) const {
    const std::vector<ReminderRequest> requests = ReminderPlanner::requests(task);
    // A backend that throws where it must not still yields a warning, not a
    // failed save.
    try {
        if (requests.empty()) {
            scheduler_->cancel(task.id);
            return std::nullopt;
        }
        ReminderAuthorization status = scheduler_->authorizationStatus();
        if (status == ReminderAuthorization::notDetermined) {
            status = scheduler_->requestAuthorization() ? ReminderAuthorization::authorized
                                                        : ReminderAuthorization::denied;
        }
        if (status != ReminderAuthorization::authorized) {
            // Nothing new can be scheduled, so nothing is cancelled either: the
            // notifications of an earlier sync stay pending.
            return ReminderWarning::permissionDenied();
        }
        scheduler_->cancel(task.id);
        scheduler_->schedule(requests);
        return std::nullopt;
    } catch (const std::exception& error) {
        return ReminderWarning::schedulingFailed(error.what());
    }
}

void ReminderCoordinator::cancel(const Uuid& taskID) const {
    scheduler_->cancel(taskID);
}

} // namespace kestrelane
