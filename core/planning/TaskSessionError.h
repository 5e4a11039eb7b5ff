#pragma once

#include "support/Error.h"

namespace kestrelane {

// Why the focus timer refused to change a task.
class TaskSessionError : public Error {
public:
    enum class Kind { taskNotFound, anotherTaskActive, noActiveTask, invalidState };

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

    Kind kind() const { return kind_; }
    bool operator==(const TaskSessionError& other) const { return kind_ == other.kind_; }

private:
    TaskSessionError(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}
    Kind kind_;
};

} // namespace kestrelane
