#include "ErrorKind.h"

#include "blocking/BlockingEngine.h"
#include "blocking/DomainRules.h"
#include "blocking/SessionError.h"
#include "model/ProductivityValidationError.h"
#include "planning/RecommendationError.h"
#include "planning/TaskSessionError.h"
#include "store/DataBackupError.h"
#include "store/LocalStoreError.h"
#include "store/TaskStoreError.h"
#include "support/Error.h"

namespace kestrelane {

ErrorKind errorKindOf(const std::exception& error) noexcept {
    if (const auto* blocking = dynamic_cast<const BlockingError*>(&error)) {
        return blocking->kind() == BlockingError::Kind::authorizationCancelled
                   ? ErrorKind::promptDismissed
                   : ErrorKind::blockingFailed;
    }
    if (const auto* store = dynamic_cast<const TaskStoreError*>(&error)) {
        return store->kind() == TaskStoreError::Kind::revisionConflict ? ErrorKind::revisionConflict
                                                                       : ErrorKind::storageFailed;
    }
    if (dynamic_cast<const SystemError*>(&error) || dynamic_cast<const LocalStoreError*>(&error) ||
        dynamic_cast<const DataBackupError*>(&error)) {
        return ErrorKind::storageFailed;
    }
    if (dynamic_cast<const ProductivityValidationError*>(&error) ||
        dynamic_cast<const DomainRuleError*>(&error)) {
        return ErrorKind::invalidInput;
    }
    if (dynamic_cast<const TaskSessionError*>(&error) ||
        dynamic_cast<const SessionError*>(&error) ||
        dynamic_cast<const RecommendationError*>(&error)) {
        return ErrorKind::refused;
    }
    return ErrorKind::other;
}

} // namespace kestrelane
