#include "core/agent/AgentResponses.h"

#include "core/agent/AgentServiceError.h"
#include "core/blocking/SessionError.h"
#include "core/blocking/SessionRules.h"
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

std::string messages::sessionStillStored(const BlockSession& session, Instant now) {
    // Written as results write them: an upper-case id, the mode's own name and
    // an ISO 8601 time in UTC.
    const std::string id = session.id.text();
    const std::string mode(rawValue(session.mode));
    const std::string end = iso8601(session.endsAt).value_or("an unknown time");
    // What ends or finishes it is said as this tool and the app do it: the
    // coordinator ends a flexible session, or finishes one past its end,
    // whenever an active task is paused, skipped or completed; the app when it
    // runs. A start never does: while stored, the session refuses every one.
    if (hasExpired(session, now)) {
        return "A website blocking session is still active: the " + mode + " session " + id +
               " ended at " + end +
               " but has not been finished yet. Pausing, skipping or completing an active task "
               "here finishes it, and so does Wrenmoor when it runs; then try again.";
    }
    if (session.mode == SessionMode::strict) {
        return "A website blocking session is already active: the strict session " + id +
               " runs until " + end +
               " and cannot be ended before then. After its end, pausing, skipping or completing "
               "an active task here finishes it, and so does Wrenmoor when it runs; then try "
               "again.";
    }
    return "A website blocking session is already active: the flexible session " + id +
           " runs until " + end +
           ". Pausing, skipping or completing an active task here ends it, and so does ending it "
           "in Wrenmoor; then try again.";
}

namespace {

// The failure for one of our own errors, by its family.
AgentResponseEnvelope failureOf(const Error& error, Instant now) {
    switch (error.category()) {
    case ErrorCategory::productivityValidation:
        return failure(codes::validationError, messages::validationError);
    case ErrorCategory::taskStore: {
        const auto* storeError = error.as<TaskStoreError>();
        if (storeError && storeError->kind() == TaskStoreError::Kind::revisionConflict) {
            return failure(codes::revisionConflict, messages::revisionConflict,
                           storeError->actual(),
                           "Expected " + std::to_string(storeError->expected()) + ", current " +
                               std::to_string(storeError->actual()) + ".");
        }
        // A revision that cannot be raised any further is no conflict the
        // agent could resolve by refreshing.
        return failure(codes::operationFailed, messages::operationFailed);
    }
    // The data file's refusals say what an agent cannot tell by itself: that
    // the file is in use, cannot be read, or would grow past what can be read.
    // They name only the user's own data file. A file gone beside its backups
    // or a folder not the user's alone is the user's to settle in the app, and
    // the store's own words for those name other places: the agent hears that.
    case ErrorCategory::localStore: {
        const auto* storeError = error.as<LocalStoreError>();
        if (!storeError) {
            break;
        }
        switch (storeError->kind()) {
        case LocalStoreError::Kind::missing:
            return failure(codes::operationFailed, messages::dataFileMissing);
        case LocalStoreError::Kind::unprotected:
            return failure(codes::operationFailed, messages::dataFolderNotPrivate);
        case LocalStoreError::Kind::unsupportedSchema:
        case LocalStoreError::Kind::unreadable:
        case LocalStoreError::Kind::lockFailed:
        case LocalStoreError::Kind::lockBusy:
        case LocalStoreError::Kind::tooLarge:
            break;
        }
        return failure(codes::operationFailed, error.message());
    }
    case ErrorCategory::session: {
        const auto* sessionError = error.as<SessionError>();
        if (sessionError && sessionError->kind() == SessionError::Kind::alreadyActive &&
            sessionError->runningSession()) {
            return failure(codes::operationFailed,
                           messages::sessionStillStored(*sessionError->runningSession(), now));
        }
        if (sessionError && sessionError->kind() == SessionError::Kind::blockOutlivedSession) {
            return failure(codes::operationFailed, messages::blockOutlivedSession);
        }
        break;
    }
    case ErrorCategory::agentService: {
        const auto* serviceError = error.as<AgentServiceError>();
        if (!serviceError) {
            break;
        }
        switch (serviceError->kind()) {
        case AgentServiceError::Kind::invalidPayload:
            return failure(codes::invalidPayload, error.message());
        case AgentServiceError::Kind::expectedRevisionRequired:
            return failure(codes::expectedRevisionRequired, messages::expectedRevisionRequired);
        }
        return failure(codes::operationFailed, messages::operationFailed);
    }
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

AgentResponseEnvelope failureFor(const std::exception_ptr& error, Instant now) {
    if (!error) {
        return failure(codes::operationFailed, messages::operationFailed);
    }
    try {
        std::rethrow_exception(error);
    } catch (const Error& ours) {
        return failureOf(ours, now);
    } catch (...) {
        return failure(codes::operationFailed, messages::operationFailed);
    }
}

} // namespace kestrelane::agent
