#pragma once

#include "core/support/EnumText.h"

namespace kestrelane {

// Where a task stands. Completed and archived tasks cannot be started and get
// no reminders; archived ones are in no day's queue.
enum class TaskStatus { pending, active, paused, completed, archived };

template <>
struct EnumTexts<TaskStatus> {
    static constexpr std::array<std::string_view, 5> texts{"pending", "active", "paused",
                                                           "completed", "archived"};
};

// An open task is neither completed nor archived: it can still be worked on,
// and counts toward its day's workload.
constexpr bool isOpen(TaskStatus status) {
    return status != TaskStatus::completed && status != TaskStatus::archived;
}

// How a task stands toward the focus: the task in focus is the one being
// worked on, running (active: its timer runs) or paused.
enum class FocusStage { running, paused, notInFocus };

constexpr FocusStage focusStage(TaskStatus status) {
    switch (status) {
    case TaskStatus::active:
        return FocusStage::running;
    case TaskStatus::paused:
        return FocusStage::paused;
    default:
        return FocusStage::notInFocus;
    }
}

constexpr bool isInFocus(TaskStatus status) {
    return focusStage(status) != FocusStage::notInFocus;
}

} // namespace kestrelane
