/*
 * Names the four ways a focus-timer operation can refuse, each with a fixed message text. Values
 * are made only through the static factories, because the inherited constructor is private, so a
 * kind always comes paired with its message.
 */
#pragma once

#include "core/support/Error.h"

namespace kestrelane {

enum class TaskSessionErrorKind { taskNotFound, anotherTaskActive, noActiveTask, invalidState };

// Why the focus timer refused to change a task.
class TaskSessionError : public KindedError<TaskSessionErrorKind, ErrorCategory::taskSession> {
public:
    static TaskSessionError taskNotFound() {
        return {Kind::taskNotFound, "The task no longer exists."};
    }
    static TaskSessionError anotherTaskActive() {
        return {Kind::anotherTaskActive, "Finish or pause the active task first."};
    }
    static TaskSessionError noActiveTask() {
        return {Kind::noActiveTask, "No task is currently active."};
    }
    static TaskSessionError invalidState() {
        return {Kind::invalidState, "That action is not available for this task."};
    }

private:
    using KindedError::KindedError;
};

} // namespace kestrelane
