#pragma once

#include "core/planning/ReminderScheduling.h"
#include "core/planning/ReminderWarning.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrelane {

struct FocusTask;

// Keeps a task's pending notifications in line with the task as it now stands,
// and all of them with the stored tasks. Holds no state of its own; copies
// share the backend.
class ReminderCoordinator {
public:
    // `scheduler` must not be null.
    explicit ReminderCoordinator(std::shared_ptr<ReminderScheduling> scheduler);

    // Plans the task's reminders and replaces its pending notifications with
    // them, asking for permission first if the user never decided. With nothing
    // to plan it only cancels, without asking. While permission is denied the
    // earlier notifications stay pending. Never throws: problems come back as a
    // warning.
    std::optional<ReminderWarning> sync(const FocusTask& task) const;

    // Removes the task's pending notifications.
    void cancel(const Uuid& taskID) const;

    // Brings the pending notifications in line with `tasks`, the whole stored
    // list, at `now`: a task whose reminders still ahead are not pending as
    // planned gets them (asking for permission as sync() does), and the
    // pending notifications of tasks that want none, or that are not in the
    // list, are removed. A notification already due is left to the backend,
    // which shows those that came due while no app ran; so is a task whose
    // reminders ahead are pending as planned. While permission is denied,
    // nothing is scheduled and the earlier notifications of the tasks that
    // would get new ones stay pending. Never throws: problems come back as a
    // warning.
    std::optional<ReminderWarning> reconcile(const std::vector<FocusTask>& tasks,
                                             Instant now) const;

private:
    std::shared_ptr<ReminderScheduling> scheduler_;
};

} // namespace kestrelane
