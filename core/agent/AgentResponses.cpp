#include "AgentResponses.h"

#include "agent/AgentServiceError.h"
#include "model/ProductivityValidationError.h"
#include "store/TaskStoreError.h"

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

AgentResponseEnvelope failureFor(const std::exception_ptr& error) {
    if (!error) {
        return failure(codes::operationFailed, messages::operationFailed);
    }
    try {
        std::rethrow_exception(error);
    } catch (const ProductivityValidationError&) {
        return failure(codes::validationError, messages::validationError);
    } catch (const TaskStoreError& storeError) {
        if (storeError.kind() == TaskStoreError::Kind::revisionConflict) {
            return failure(codes::revisionConflict, messages::revisionConflict, storeError.actual(),
                           "Expected " + std::to_string(storeError.expected()) + ", current " +
                               std::to_string(storeError.actual()) + ".");
        }
        // A revision that cannot be raised any further is no conflict the
        // agent could resolve by refreshing.
        return failure(codes::operationFailed, messages::operationFailed);
    } catch (const LocalStoreError& storeError) {
        return failure(codes::operationFailed, storeError.kind() == LocalStoreError::Kind::lockBusy
                                                   ? messages::dataFileBusy
                                                   : messages::operationFailed);
    } catch (const AgentServiceError& serviceError) {
        switch (serviceError.kind()) {
        case AgentServiceError::Kind::invalidPayload:
            return failure(codes::invalidPayload, serviceError.message());
        case AgentServiceError::Kind::expectedRevisionRequired:
            return failure(codes::expectedRevisionRequired, messages::expectedRevisionRequired);
        }
        return failure(codes::operationFailed, messages::operationFailed);
    } catch (...) {
        return failure(codes::operationFailed, messages::operationFailed);
    }
}

} // namespace kestrelane::agent
