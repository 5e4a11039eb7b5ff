#include "app/Outcome.h"
#include "core/agent/AgentResponses.h"
#include "core/agent/AgentServiceError.h"
#include "core/blocking/BlockingEngine.h"
#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsDocument.h"
#include "core/blocking/SessionError.h"
#include "core/model/ProductivityValidationError.h"
#include "core/planning/RecommendationError.h"
#include "core/planning/TaskSessionError.h"
#include "core/store/DataBackupError.h"
#include "core/store/LocalStoreError.h"
#include "core/store/TaskStoreError.h"
#include "core/support/JsonReader.h"
#include "core/support/ProtectedPath.h"
#include "helper/HostsHelper.h"
#include "sync/CloudPairingTransportError.h"
#include "sync/DeviceIdentityError.h"
#include "sync/SyncModelError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace kestrelane {
namespace {

TEST(CaptureTests, AFailureKeepsItsMessageAndKind) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"dismissed prompt", [] { throw BlockingError::authorizationCancelled("Not authorized"); },
         ErrorKind::promptDismissed},
        {"failed write", [] { throw BlockingError::writeFailed("disk full"); },
         ErrorKind::blockingFailed},
        {"failed check", [] { throw BlockingError::verificationFailed(); },
         ErrorKind::blockingFailed},
        {"revision conflict", [] { throw TaskStoreError::revisionConflict(3, 4); },
         ErrorKind::revisionConflict},
        {"revision exhausted", [] { throw TaskStoreError::revisionExhausted(9); },
         ErrorKind::storageFailed},
        {"system", [] { throw SystemError("Could not write", EIO); }, ErrorKind::storageFailed},
        {"unreadable data", [] { throw LocalStoreError::unreadable("bad"); },
         ErrorKind::storageFailed},
        {"legacy backup", [] { throw DataBackupError::legacySchema(1); }, ErrorKind::storageFailed},
        {"blank title", [] { throw ProductivityValidationError::blankTitle(); },
         ErrorKind::invalidInput},
        {"bad domain", [] { throw DomainRuleError(DomainRuleError::Kind::invalidHost); },
         ErrorKind::invalidInput},
        {"task gone", [] { throw TaskSessionError::taskNotFound(); }, ErrorKind::refused},
        {"session running", [] { throw SessionError::alreadyActive(); }, ErrorKind::refused},
        {"proposal handled", [] { throw RecommendationError::proposalNotPending(); },
         ErrorKind::refused},
        {"foreign", [] { throw std::runtime_error("something else"); }, ErrorKind::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        try {
            c.fail();
        } catch (const std::exception& error) {
            message = error.what();
        }
        const Outcome<void> failed = capture([&] { c.fail(); });
        EXPECT_FALSE(failed.succeeded());
        EXPECT_EQ(failed.error(), message);
        EXPECT_EQ(failed.errorKind(), c.kind);

        const Outcome<int> failedValue = capture([&] {
            c.fail();
            return 1;
        });
        EXPECT_FALSE(failedValue.succeeded());
        EXPECT_EQ(failedValue.error(), message);
        EXPECT_EQ(failedValue.errorKind(), c.kind);
    }
    EXPECT_EQ(capture([] { return 7; }).value(), 7);
    EXPECT_TRUE(capture([] {}).succeeded());
}

// An outcome is a value or a failure, never both: asking for the case it is
// not throws instead of giving an empty or stale one.
TEST(CaptureTests, AnOutcomeIsAValueOrAFailureNeverBoth) {
    Outcome<int> failed = capture([]() -> int { throw SessionError::alreadyActive(); });
    EXPECT_THROW((void)failed.value(), std::bad_variant_access);
    failed.error() = "Replaced.";
    EXPECT_FALSE(failed.succeeded());
    EXPECT_THROW((void)failed.value(), std::bad_variant_access);

    const Outcome<int> value = capture([] { return 7; });
    EXPECT_THROW((void)value.error(), std::bad_variant_access);
    EXPECT_THROW((void)value.errorKind(), std::bad_variant_access);
    EXPECT_THROW((void)capture([] {}).error(), std::bad_variant_access);
}

// Only a family states a category: neither an Error, nor a type derived from
// it straight away, nor a family's base can be made with one of its choosing.
struct Stray : Error {
    using Error::Error;
};
static_assert(!std::is_constructible_v<Error, ErrorCategory, std::string>);
static_assert(!std::is_constructible_v<Stray, ErrorCategory, std::string>);
static_assert(!std::is_constructible_v<FamilyError<ErrorCategory::blocking>, std::string>);

// A type that states another family's category, holding a kind where that
// family keeps its own.
template <ErrorCategory category, class Kind>
struct Impostor : FamilyError<category> {
    Impostor(std::string message, Kind kind)
        : FamilyError<category>(std::move(message)), claimedKind(kind) {}
    Kind claimedKind;
};

// The mappings read a family's own members only from an error of that type:
// an impostor maps as its category's plain case, and its message does not
// reach the agent.
TEST(CaptureTests, AnErrorIsReadAsAFamilyOnlyWhenItIsOne) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        ErrorKind kind;
    };
    const auto error = [](auto e) { return std::make_exception_ptr(std::move(e)); };
    const Case cases[] = {
        {"blocking",
         error(Impostor<ErrorCategory::blocking, BlockingErrorKind>(
             "x", BlockingErrorKind::authorizationCancelled)),
         ErrorKind::blockingFailed},
        {"task store",
         error(Impostor<ErrorCategory::taskStore, TaskStoreErrorKind>(
             "x", TaskStoreErrorKind::revisionConflict)),
         ErrorKind::storageFailed},
        {"local store",
         error(Impostor<ErrorCategory::localStore, LocalStoreErrorKind>(
             "x", LocalStoreErrorKind::lockBusy)),
         ErrorKind::storageFailed},
        {"agent service",
         error(Impostor<ErrorCategory::agentService, AgentServiceErrorKind>(
             "/home/someone/private", AgentServiceErrorKind::invalidPayload)),
         ErrorKind::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            std::rethrow_exception(c.error);
        } catch (const Error& thrown) {
            EXPECT_EQ(errorKindOf(thrown), c.kind);
        }
        const AgentResponseEnvelope answer = agent::failureFor(c.error, Instant(0));
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->code, agent::codes::operationFailed);
        EXPECT_EQ(answer.error->message, agent::messages::operationFailed);
        EXPECT_FALSE(answer.revision);
    }
}

// One error of each category through both mappings: the kind the app gives it
// and the code the agent answers with.
TEST(CaptureTests, EachErrorCategoryMapsToAnErrorKindAndAnAgentCode) {
    struct Case {
        ErrorCategory category;
        std::exception_ptr error;
        ErrorKind kind;
        const char* agentCode;
    };
    const auto error = [](auto e) { return std::make_exception_ptr(std::move(e)); };
    using C = ErrorCategory;
    using K = ErrorKind;
    const Case cases[] = {
        {C::general, error(GeneralError("That domain is already in this group.")), K::other,
         "operation_failed"},
        {C::system, error(SystemError("Could not write", EIO)), K::storageFailed,
         "operation_failed"},
        {C::encoding, error(EncodingError("not UTF-8")), K::other, "operation_failed"},
        {C::jsonRead, error(json::SyntaxError("bad")), K::other, "operation_failed"},
        {C::unprotectedPath,
         error(UnprotectedPathError(UnprotectedPathError::Reason::foreignOwner, "/x", "owned")),
         K::other, "operation_failed"},
        {C::productivityValidation, error(ProductivityValidationError::blankTitle()),
         K::invalidInput, "validation_error"},
        {C::localStore, error(LocalStoreError::lockFailed("busy")), K::storageFailed,
         "operation_failed"},
        {C::taskStore, error(TaskStoreError::revisionConflict(1, 2)), K::revisionConflict,
         "revision_conflict"},
        {C::dataBackup, error(DataBackupError::legacySchema(1)), K::storageFailed,
         "operation_failed"},
        {C::blocking, error(BlockingError::authorizationUnavailable()), K::blockingFailed,
         "operation_failed"},
        {C::hostsDocument, error(HostsDocumentError()), K::other, "operation_failed"},
        {C::domainRule, error(DomainRuleError(DomainRuleError::Kind::empty)), K::invalidInput,
         "operation_failed"},
        {C::session, error(SessionError::strictSessionLocked()), K::refused, "operation_failed"},
        {C::taskSession, error(TaskSessionError::noActiveTask()), K::refused, "operation_failed"},
        {C::recommendation, error(RecommendationError::taskChanged()), K::refused,
         "operation_failed"},
        {C::agentService, error(AgentServiceError::invalidPayload("Missing title.")), K::other,
         "invalid_payload"},
        {C::hostsHelper,
         error(helper::HostsHelperError(helper::HostsHelperError::Kind::invalidBlock, "bad line")),
         K::other, "operation_failed"},
        {C::syncModel, error(SyncModelError::corruptPayload()), K::other, "operation_failed"},
        {C::cloudPairingTransport, error(CloudPairingTransportError::offline()), K::other,
         "operation_failed"},
        {C::deviceIdentity, error(DeviceIdentityError::corruptIdentity()), K::other,
         "operation_failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.category));
        try {
            std::rethrow_exception(c.error);
        } catch (const Error& thrown) {
            EXPECT_EQ(thrown.category(), c.category);
            EXPECT_EQ(errorKindOf(thrown), c.kind);
        }
        const AgentResponseEnvelope answer = agent::failureFor(c.error, Instant(0));
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->code, c.agentCode);
    }
}

} // namespace
} // namespace kestrelane
