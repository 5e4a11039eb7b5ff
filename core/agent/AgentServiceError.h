#pragma once

#include "core/support/Error.h"

#include <string>

namespace kestrelane {

enum class AgentServiceErrorKind { invalidPayload, expectedRevisionRequired };

// The agent command service's own refusals of a command's arguments. They
// never leave the service: each becomes a failure response.
class AgentServiceError : public KindedError<AgentServiceErrorKind, ErrorCategory::agentService> {
public:
    // `message` goes to the agent unchanged: "Missing title.", "Task not found.".
    static AgentServiceError invalidPayload(std::string message) {
        return {Kind::invalidPayload, std::move(message)};
    }
    static AgentServiceError expectedRevisionRequired() {
        return {Kind::expectedRevisionRequired, "Mutating commands require expected_revision."};
    }

    bool operator==(const AgentServiceError& other) const {
        return kind() == other.kind() && message() == other.message();
    }

private:
    using KindedError::KindedError;
};

} // namespace kestrelane
