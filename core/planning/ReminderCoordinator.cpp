#include "core/planning/ReminderCoordinator.h"

#include "core/model/FocusTask.h"
#include "core/planning/ReminderPlanner.h"
#include "core/support/Error.h"

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>

namespace kestrelane {

ReminderCoordinator::ReminderCoordinator(std::shared_ptr<ReminderScheduling> scheduler)
    : scheduler_(std::move(scheduler)) {
    if (!scheduler_) {
        throw std::invalid_argument("ReminderCoordinator needs a scheduler");
    }
}

namespace {

// Whether notifications may be scheduled, asking the user first when they
// never decided.
bool mayNotify(ReminderScheduling& scheduler) {
    ReminderAuthorization status = scheduler.authorizationStatus();
    if (status == ReminderAuthorization::notDetermined) {
        status = scheduler.requestAuthorization() ? ReminderAuthorization::authorized
                                                  : ReminderAuthorization::denied;
    }
    return status == ReminderAuthorization::authorized;
}

} // namespace

std::optional<ReminderWarning> ReminderCoordinator::sync(const FocusTask& task) const {
    const std::vector<ReminderRequest> requests = ReminderPlanner::requests(task);
    // A backend that throws where it must not still yields a warning, not a
    // failed save.
    try {
        if (requests.empty()) {
            scheduler_->cancel(task.id);
            return std::nullopt;
        }
        if (!mayNotify(*scheduler_)) {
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

namespace {

// The requests in `requests` still ahead at `now`, in their order.
std::vector<ReminderRequest> ahead(std::vector<ReminderRequest> requests, Instant now) {
    std::erase_if(requests, [&](const ReminderRequest& r) { return !(now < r.fireDate); });
    return requests;
}

// Whether `a` and `b` hold the same requests, in whatever order.
bool sameRequests(std::vector<ReminderRequest> a, std::vector<ReminderRequest> b) {
    const auto byID = [](const ReminderRequest& x, const ReminderRequest& y) {
        return x.id < y.id;
    };
    std::sort(a.begin(), a.end(), byID);
    std::sort(b.begin(), b.end(), byID);
    return a == b;
}

} // namespace

std::optional<ReminderWarning> ReminderCoordinator::reconcile(const std::vector<FocusTask>& tasks,
                                                              Instant now) const {
    try {
        std::map<Uuid, std::vector<ReminderRequest>> pending;
        for (ReminderRequest& request : scheduler_->pendingRequests()) {
            const Uuid taskID = request.taskID;
            pending[taskID].push_back(std::move(request));
        }
        // The tasks whose reminders ahead are not pending as planned.
        std::vector<std::vector<ReminderRequest>> toSchedule;
        for (const FocusTask& task : tasks) {
            const auto found = pending.find(task.id);
            std::vector<ReminderRequest> wanted = ahead(ReminderPlanner::requests(task), now);
            const bool hasPending = found != pending.end();
            if (hasPending) {
                const bool asPlanned = sameRequests(ahead(std::move(found->second), now), wanted);
                pending.erase(found);
                if (asPlanned) {
                    continue;
                }
            }
            if (!wanted.empty()) {
                toSchedule.push_back(std::move(wanted));
            } else if (hasPending) {
                scheduler_->cancel(task.id);
            }
        }
        // What is left belongs to tasks that are gone.
        for (const auto& [taskID, requests] : pending) {
            scheduler_->cancel(taskID);
        }
        if (toSchedule.empty()) {
            return std::nullopt;
        }
        if (!mayNotify(*scheduler_)) {
            return ReminderWarning::permissionDenied();
        }
        for (const std::vector<ReminderRequest>& requests : toSchedule) {
            scheduler_->cancel(requests.front().taskID);
            scheduler_->schedule(requests);
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        return ReminderWarning::schedulingFailed(error.what());
    }
}

} // namespace kestrelane
