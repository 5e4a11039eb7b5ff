/*
 * Sorts exceptions into the app's error kinds and builds the message shown to the user. Errors of
 * the app's own Error type are sorted by category. The blocking and task-store categories are
 * narrowed further by their specific kind.
 */
#include "app/ErrorKind.h"

#include "app/DataFileProblem.h"
#include "core/blocking/BlockingEngine.h"
#include "core/store/TaskStoreError.h"
#include "core/support/Error.h"

namespace kestrelane {

ErrorKind errorKindOf(const std::exception& error) noexcept {
    // An exception not derived from Error is always classed as other.
    const auto* ours = dynamic_cast<const Error*>(&error);
    if (!ours) {
        return ErrorKind::other;
    }
    switch (ours->category()) {
    case ErrorCategory::blocking: {
        // If the error cannot be viewed as a BlockingError, the null check sends it to
        // blockingFailed.
        const auto* blocking = ours->as<BlockingError>();
        return blocking && blocking->kind() == BlockingError::Kind::authorizationCancelled
                   ? ErrorKind::promptDismissed
                   : ErrorKind::blockingFailed;
    }
    case ErrorCategory::taskStore: {
        const auto* store = ours->as<TaskStoreError>();
        // Only a revision conflict is told apart. Any other task-store error, or one that cannot
        // be viewed as TaskStoreError, counts as a storage failure.
        return store && store->kind() == TaskStoreError::Kind::revisionConflict
                   ? ErrorKind::revisionConflict
                   : ErrorKind::storageFailed;
    }
    case ErrorCategory::system:
    case ErrorCategory::localStore:
    case ErrorCategory::dataBackup:
        return ErrorKind::storageFailed;
    case ErrorCategory::productivityValidation:
    case ErrorCategory::domainRule:
        return ErrorKind::invalidInput;
    case ErrorCategory::taskSession:
    case ErrorCategory::session:
    case ErrorCategory::recommendation:
        return ErrorKind::refused;
    case ErrorCategory::general:
    case ErrorCategory::encoding:
    case ErrorCategory::jsonRead:
    case ErrorCategory::unprotectedPath:
    case ErrorCategory::hostsDocument:
    case ErrorCategory::agentService:
    case ErrorCategory::hostsHelper:
    case ErrorCategory::syncModel:
    case ErrorCategory::cloudPairingTransport:
    case ErrorCategory::deviceIdentity:
        return ErrorKind::other;
    }
    // Reached only for a category value outside the listed enumerators.
    return ErrorKind::other;
}

std::string userMessageOf(const std::exception& error) {
    // When a data-file next step exists, the message is what() turned into a sentence followed by
    // that step. Otherwise what() is returned unchanged.
    const std::string next = dataFileNextStep(error);
    return next.empty() ? std::string(error.what()) : asSentence(error.what()) + " " + next;
}

} // namespace kestrelane
