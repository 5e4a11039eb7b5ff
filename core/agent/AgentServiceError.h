#pragma once

#include "support/Error.h"

#include <string>

namespace kestrelane {

// The agent command service's own refusals of a command's arguments. They
// never leave the service: each becomes a failure response.
class AgentServiceError : public Error {
public:
    enum class Kind { invalidPayload, expectedRevisionRequired };

    // `message` goes to the agent unchanged: "Missing title.", "Task not found.".
    static AgentServiceError invalidPayload(std::string message) {
        return AgentServiceError(Kind::invalidPayload, std::move(message));
    }
    static AgentServiceError expectedRevisionRequired() {
        return AgentServiceError(Kind::expectedRevisionRequired,
                                 "Mutating commands require expected_revision.");
    }

    Kind kind() const { return kind_; }
    bool operator==(const AgentServiceError& other) const {
        return kind_ == other.kind_ && message() == other.message();
    }

private:
    AgentServiceError(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}
    Kind kind_;
};

} // namespace kestrelane
