#pragma once

#include "core/planning/ReminderScheduling.h"
#include "core/planning/ReminderWarning.h"
#include "core/support/Uuid.h"

#include <memory>
#include <optional>

namespace kestrelane {

struct FocusTask;

// Keeps a task's pending notifications in line with the task as it now stands.
// Holds no state of its own; copies share the backend.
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

private:
    std::shared_ptr<ReminderScheduling> scheduler_;
};

} // namespace kestrelane
