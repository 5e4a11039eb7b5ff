#pragma once

#include "core/planning/ReminderRequest.h"
#include "core/support/Uuid.h"

#include <vector>

namespace kestrelane {

// The notification permission as the reminders see it.
enum class ReminderAuthorization { notDetermined, authorized, denied };

// The notification backend. The desktop implementation lives in the app;
// the command-line tool has none. Operations run synchronously, one at a time.
class ReminderScheduling {
public:
    virtual ~ReminderScheduling() = default;

    // The current permission. Must not throw.
    virtual ReminderAuthorization authorizationStatus() = 0;
    // Asks the user for permission to show alerts with sound; true when granted.
    // Called only while the status is notDetermined. Throws a kestrelane::Error
    // whose message() is user-facing when the request itself fails.
    virtual bool requestAuthorization() = 0;
    // Schedules one notification per request, identified by its id, in the
    // order given. The first request that cannot be added ends the call with a
    // kestrelane::Error; the ones added before it stay pending.
    virtual void schedule(const std::vector<ReminderRequest>& requests) = 0;
    // Removes the task's pending notifications of all three kinds, whether they
    // exist or not; delivered ones stay. Must not throw.
    virtual void cancel(const Uuid& taskID) = 0;
    // The notifications scheduled and not yet delivered, of every task.
    // Must not throw.
    virtual std::vector<ReminderRequest> pendingRequests() = 0;

protected:
    ReminderScheduling() = default;
    ReminderScheduling(const ReminderScheduling&) = default;
    ReminderScheduling& operator=(const ReminderScheduling&) = default;
};

} // namespace kestrelane
