#pragma once

#include "support/EnumText.h"

namespace kestrelane {

// Where a task stands. Completed and archived tasks cannot be started and get
// no reminders; archived ones are in no day's queue.
enum class TaskStatus { pending, active, paused, completed, archived };

template <>
struct EnumTexts<TaskStatus> {
    static constexpr std::array<std::string_view, 5> texts{"pending", "active", "paused",
                                                           "completed", "archived"};
};

} // namespace kestrelane
