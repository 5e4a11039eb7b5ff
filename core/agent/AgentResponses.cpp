#include "core/agent/AgentResponses.h"

#include "core/agent/AgentServiceError.h"
#include "core/store/LocalStoreError.h"
#include "core/store/TaskStoreError.h"
#include "core/support/Error.h"

namespace kestrelane::agent {

AgentResponseEnvelope failure(std::string_view code, std::string_view message,
                              std::optional<std::int64_t> revision,
                              std::optional<std::string> detail) {
    AgentResponseEnvelope response;
    response.version = 1;
    response.ok = false;
    response.revision = revision;
    if (detail) {
        response.result = JSONValue(std::move(*detail));
    }
    response.error = AgentCommandError{std::string(code), std::string(message)};
    return response;
}

AgentResponseEnvelope success(std::int64_t revision, std::optional<JSONValue> value) {
    AgentResponseEnvelope response;
    response.version = 1;
    response.ok = true;
    response.revision = revision;
    response.result = std::move(value);
    return response;
}

namespace {

// The failure for one of our own errors, by its family.
AgentResponseEnvelope failureOf(const Error& error) {
    switch (error.category()) {
    case ErrorCategory::productivityValidation:
        return failure(codes::validationError, messages::validationError);
    case ErrorCategory::taskStore: {
        const auto& storeError = static_cast<const TaskStoreError&>(error);
        if (storeError.kind() == TaskStoreError::Kind::revisionConflict) {
            return failure(codes::revisionConflict, messages::revisionConflict, storeError.actual(),
                           "Expected " + std::to_string(storeError.expected()) + ", current " +
                               std::to_string(storeError.actual()) + ".");
        }
        // A revision that cannot be raised any further is no conflict the
        // agent could resolve by refreshing.
        return failure(codes::operationFailed, messages::operationFailed);
    }
    case ErrorCategory::localStore:
        switch (static_cast<const LocalStoreError&>(error).kind()) {
        case LocalStoreError::Kind::lockBusy:
            return failure(codes::operationFailed, messages::dataFileBusy);
        case LocalStoreError::Kind::missing:
            return failure(codes::operationFailed, messages::dataFileMissing);
        case LocalStoreError::Kind::unprotected:
            return failure(codes::operationFailed, messages::dataFolderNotPrivate);
        case LocalStoreError::Kind::unsupportedSchema:
        case LocalStoreError::Kind::unreadable:
        case LocalStoreError::Kind::lockFailed:
            break;
        }
        return failure(codes::operationFailed, messages::operationFailed);
    case ErrorCategory::agentService:
        switch (static_cast<const AgentServiceError&>(error).kind()) {
        case AgentServiceError::Kind::invalidPayload:
            return failure(codes::invalidPayload, error.message());
        case AgentServiceError::Kind::expectedRevisionRequired:
            return failure(codes::expectedRevisionRequired, messages::expectedRevisionRequired);
        }
        return failure(codes::operationFailed, messages::operationFailed);
    // Anything else says nothing to the agent: its message may name files
    // or carry a system's own text.
    case ErrorCategory::general:
    case ErrorCategory::system:
    case ErrorCategory::encoding:
    case ErrorCategory::jsonRead:
    case ErrorCategory::unprotectedPath:
    case ErrorCategory::dataBackup:
    case ErrorCategory::blocking:
    case ErrorCategory::hostsDocument:
    case ErrorCategory::domainRule:
    case ErrorCategory::session:
    case ErrorCategory::taskSession:
    case ErrorCategory::recommendation:
    case ErrorCategory::hostsHelper:
    case ErrorCategory::syncModel:
    case ErrorCategory::cloudPairingTransport:
    case ErrorCategory::deviceIdentity:
        break;
    }
    return failure(codes::operationFailed, messages::operationFailed);
}

} // namespace

AgentResponseEnvelope failureFor(const std::exception_ptr& error) {
    if (!error) {
        return failure(codes::operationFailed, messages::operationFailed);
    }
    try {
        std::rethrow_exception(error);
    } catch (const Error& ours) {
        return failureOf(ours);
    } catch (...) {
        return failure(codes::operationFailed, messages::operationFailed);
    }
}

} // namespace kestrelane::agent
