#pragma once

#include <string>
#include <utility>

namespace kestrelane {

// A sync whose outcome needs the user's attention: asking for permission or
// scheduling failed (with that failure's message), or notifications are not
// permitted. No warning means the notifications match the task.
class ReminderWarning {
public:
    enum class Kind { schedulingFailed, permissionDenied };

    static ReminderWarning schedulingFailed(std::string message) {
        return {Kind::schedulingFailed, std::move(message)};
    }
    static ReminderWarning permissionDenied() { return {Kind::permissionDenied, {}}; }

    Kind kind() const { return kind_; }
    // The failing step's user-facing message; empty for permissionDenied.
    const std::string& message() const { return message_; }

    bool operator==(const ReminderWarning&) const = default;

private:
    ReminderWarning(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

} // namespace kestrelane
