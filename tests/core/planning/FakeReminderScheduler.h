#pragma once

#include "core/planning/ReminderPlanner.h"
#include "core/planning/ReminderScheduling.h"
#include "core/support/Error.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane::testing {

// An in-memory notification backend. It keeps the pending requests by
// identifier, logs every call in order, and fails where a test tells it to.
class FakeReminderScheduler : public ReminderScheduling {
public:
    ReminderAuthorization status = ReminderAuthorization::authorized;
    // What the permission prompt answers; sets `status` accordingly.
    bool grantsPermission = true;
    // When set, the permission prompt fails with this message.
    std::optional<std::string> authorizationFailure;
    // When set, schedule() adds this many requests, then fails with
    // `schedulingFailure` (the requests added before stay pending).
    std::optional<std::size_t> failAfter;
    std::string schedulingFailure = "The notification could not be added.";

    std::map<std::string, ReminderRequest> pending;
    // "status", "request", "cancel <UUID>", "schedule <n>".
    std::vector<std::string> calls;

    ReminderAuthorization authorizationStatus() override {
        calls.push_back("status");
        return status;
    }

    bool requestAuthorization() override {
        calls.push_back("request");
        if (authorizationFailure) {
            throw GeneralError(*authorizationFailure);
        }
        status =
            grantsPermission ? ReminderAuthorization::authorized : ReminderAuthorization::denied;
        return grantsPermission;
    }

    void schedule(const std::vector<ReminderRequest>& requests) override {
        calls.push_back("schedule " + std::to_string(requests.size()));
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (failAfter && i == *failAfter) {
                throw GeneralError(schedulingFailure);
            }
            pending.insert_or_assign(requests[i].id, requests[i]);
        }
    }

    void cancel(const Uuid& taskID) override {
        calls.push_back("cancel " + taskID.text());
        for (const ReminderKind kind :
             {ReminderKind::preStart, ReminderKind::start, ReminderKind::overdue}) {
            pending.erase(ReminderPlanner::identifier(taskID, kind));
        }
    }

    // The pending requests in fire-date order.
    std::vector<ReminderRequest> pendingRequests() override {
        std::vector<ReminderRequest> result;
        for (const auto& entry : pending) {
            result.push_back(entry.second);
        }
        std::stable_sort(result.begin(), result.end(),
                         [](const ReminderRequest& a, const ReminderRequest& b) {
                             return a.fireDate < b.fireDate;
                         });
        return result;
    }
};

} // namespace kestrelane::testing
