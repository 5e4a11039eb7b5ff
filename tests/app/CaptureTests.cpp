/*
 * Tests how thrown errors become outcomes and agent answers. `capture` runs a callable and yields
 * an `Outcome` holding its result, or, when it throws, a failure holding the exception's `what()`
 * text. An `Outcome` refuses the case it does not hold with `std::bad_variant_access`.
 * Compile-time checks pin which types may be built with a category. `agent::failureFor` turns an
 * `exception_ptr` into an answer whose code follows the error's category, and types that only pose
 * as a family get the generic code and message.
 */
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

// Each case throws twice: once caught directly to learn its `what()` text, then through `capture`
// in the void and value forms. The expected message thus comes from the exception itself, and the
// `std::runtime_error` row shows that a non-family `std::exception` keeps its text too.
TEST(CaptureTests, AFailureKeepsItsMessage) {
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"dismissed prompt", [] { throw BlockingError::authorizationCancelled("Not authorized"); }},
        {"failed write", [] { throw BlockingError::writeFailed("disk full"); }},
        {"failed check", [] { throw BlockingError::verificationFailed(); }},
        {"revision conflict", [] { throw TaskStoreError::revisionConflict(3, 4); }},
        {"revision exhausted", [] { throw TaskStoreError::revisionExhausted(9); }},
        {"system", [] { throw SystemError("Could not write", EIO); }},
        {"unreadable data", [] { throw LocalStoreError::unreadable("bad"); }},
        {"legacy backup", [] { throw DataBackupError::legacySchema(1); }},
        {"blank title", [] { throw ProductivityValidationError::blankTitle(); }},
        {"bad domain", [] { throw DomainRuleError(DomainRuleError::Kind::invalidHost); }},
        {"task gone", [] { throw TaskSessionError::taskNotFound(); }},
        {"session running", [] { throw SessionError::alreadyActive(); }},
        {"proposal handled", [] { throw RecommendationError::proposalNotPending(); }},
        {"foreign", [] { throw std::runtime_error("something else"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        try {
            // Every listed function throws, so `message` is always set before the comparisons
            // below.
            c.fail();
        } catch (const std::exception& error) {
            message = error.what();
        }
        const Outcome<void> failed = capture([&] { c.fail(); });
        EXPECT_FALSE(failed.succeeded());
        EXPECT_EQ(failed.error(), message);

        // The return after the throw is never reached; it only makes `capture` produce an
        // `Outcome<int>`.
        const Outcome<int> failedValue = capture([&] {
            c.fail();
            return 1;
        });
        EXPECT_FALSE(failedValue.succeeded());
        EXPECT_EQ(failedValue.error(), message);
    }
    // Success in both forms: the returned value is held, and a void callable that returns normally
    // counts as succeeded.
    EXPECT_EQ(capture([] { return 7; }).value(), 7);
    EXPECT_TRUE(capture([] {}).succeeded());
}

// An outcome is a value or a failure, never both: asking for the case it is
// not throws instead of giving an empty or stale one.
TEST(CaptureTests, AnOutcomeIsAValueOrAFailureNeverBoth) {
    // The explicit `-> int` makes this an `Outcome<int>` though the body only throws.
    Outcome<int> failed = capture([]() -> int { throw SessionError::alreadyActive(); });
    EXPECT_THROW((void)failed.value(), std::bad_variant_access);
    // `error()` on a non-const outcome gives a writable string; changing it leaves the outcome a
    // failure, which `value()` still refuses.
    failed.error() = "Replaced.";
    EXPECT_FALSE(failed.succeeded());
    EXPECT_THROW((void)failed.value(), std::bad_variant_access);

    const Outcome<int> value = capture([] { return 7; });
    EXPECT_THROW((void)value.error(), std::bad_variant_access);
    // A void outcome that succeeded has no error to give either.
    EXPECT_THROW((void)capture([] {}).error(), std::bad_variant_access);
}

// Only a family states a category: neither an Error, nor a type derived from
// it straight away, nor a family's base can be made with one of its choosing.
struct Stray : Error {
    using Error::Error;
};
// These hold at compile time, so making any of these constructors reachable stops this file from
// building.
static_assert(!std::is_constructible_v<Error, ErrorCategory, std::string>);
static_assert(!std::is_constructible_v<Stray, ErrorCategory, std::string>);
// From outside a derived class the family base takes no bare message; Impostor's initialiser below
// does reach that constructor.
static_assert(!std::is_constructible_v<FamilyError<ErrorCategory::blocking>, std::string>);

// A type that states another family's category, holding a kind where that
// family keeps its own.
template <ErrorCategory category, class Kind>
struct Impostor : FamilyError<category> {
    // The kind sits in a member of the impostor's own, not where the real family keeps it.
    Impostor(std::string message, Kind kind)
        : FamilyError<category>(std::move(message)), claimedKind(kind) {}
    Kind claimedKind;
};

// The agent's mapping reads a family's own members only from an error of that
// type: an impostor maps as its category's plain case, and its message does
// not reach the agent.
TEST(CaptureTests, AnErrorIsReadAsAFamilyOnlyWhenItIsOne) {
    struct Case {
        const char* name;
        std::exception_ptr error;
    };
    // `make_exception_ptr` keeps the concrete type it is given, so a rethrow yields the impostor
    // itself, not a sliced base.
    const auto error = [](auto e) { return std::make_exception_ptr(std::move(e)); };
    // The agent service row carries a path as its message, so the generic message expected below
    // shows that text is not passed on.
    const Case cases[] = {
        {"blocking", error(Impostor<ErrorCategory::blocking, BlockingErrorKind>(
                         "x", BlockingErrorKind::authorizationCancelled))},
        {"task store", error(Impostor<ErrorCategory::taskStore, TaskStoreErrorKind>(
                           "x", TaskStoreErrorKind::revisionConflict))},
        {"local store", error(Impostor<ErrorCategory::localStore, LocalStoreErrorKind>(
                            "x", LocalStoreErrorKind::lockBusy))},
        {"agent service", error(Impostor<ErrorCategory::agentService, AgentServiceErrorKind>(
                              "/home/someone/private", AgentServiceErrorKind::invalidPayload))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `Instant(0)` fixes the answer's time; only the error and the revision are checked.
        const AgentResponseEnvelope answer = agent::failureFor(c.error, Instant(0));
        ASSERT_TRUE(answer.error);
        // Each impostor gets the generic code, even the task-store one, whose real family maps to
        // `revision_conflict`.
        EXPECT_EQ(answer.error->code, agent::codes::operationFailed);
        EXPECT_EQ(answer.error->message, agent::messages::operationFailed);
        // A failure answer carries no revision.
        EXPECT_FALSE(answer.revision);
    }
}

// One error of each category and the code the agent answers with.
TEST(CaptureTests, EachErrorCategoryMapsToAnAgentCode) {
    struct Case {
        ErrorCategory category;
        // Held as an `exception_ptr` so one value serves both the rethrow check and `failureFor`.
        std::exception_ptr error;
        const char* agentCode;
    };
    const auto error = [](auto e) { return std::make_exception_ptr(std::move(e)); };
    using C = ErrorCategory;
    // One row per category listed; only productivity validation, task store and agent service
    // answer with a code other than `operation_failed`.
    const Case cases[] = {
        {C::general, error(GeneralError("That domain is already in this group.")),
         "operation_failed"},
        {C::system, error(SystemError("Could not write", EIO)), "operation_failed"},
        {C::encoding, error(EncodingError("not UTF-8")), "operation_failed"},
        {C::jsonRead, error(json::SyntaxError("bad")), "operation_failed"},
        {C::unprotectedPath,
         error(UnprotectedPathError(UnprotectedPathError::Reason::foreignOwner, "/x", "owned")),
         "operation_failed"},
        {C::productivityValidation, error(ProductivityValidationError::blankTitle()),
         "validation_error"},
        {C::localStore, error(LocalStoreError::lockFailed("busy")), "operation_failed"},
        {C::taskStore, error(TaskStoreError::revisionConflict(1, 2)), "revision_conflict"},
        {C::dataBackup, error(DataBackupError::legacySchema(1)), "operation_failed"},
        {C::blocking, error(BlockingError::authorizationUnavailable()), "operation_failed"},
        {C::hostsDocument, error(HostsDocumentError()), "operation_failed"},
        {C::domainRule, error(DomainRuleError(DomainRuleError::Kind::empty)), "operation_failed"},
        {C::session, error(SessionError::strictSessionLocked()), "operation_failed"},
        {C::taskSession, error(TaskSessionError::noActiveTask()), "operation_failed"},
        {C::recommendation, error(RecommendationError::taskChanged()), "operation_failed"},
        {C::agentService, error(AgentServiceError::invalidPayload("Missing title.")),
         "invalid_payload"},
        {C::hostsHelper,
         error(helper::HostsHelperError(helper::HostsHelperError::Kind::invalidBlock, "bad line")),
         "operation_failed"},
        {C::syncModel, error(SyncModelError::corruptPayload()), "operation_failed"},
        {C::cloudPairingTransport, error(CloudPairingTransportError::offline()),
         "operation_failed"},
        {C::deviceIdentity, error(DeviceIdentityError::corruptIdentity()), "operation_failed"},
    };
    for (const Case& c : cases) {
        // The category is an enum, so its integer value labels the trace.
        SCOPED_TRACE(static_cast<int>(c.category));
        try {
            // Catching as `Error` checks that the concrete type derives from it and reports the
            // row's category; an exception of any other type would escape the loop and fail the
            // test.
            std::rethrow_exception(c.error);
        } catch (const Error& thrown) {
            EXPECT_EQ(thrown.category(), c.category);
        }
        // The same `exception_ptr` is mapped after the rethrow, so both checks see one error
        // object.
        const AgentResponseEnvelope answer = agent::failureFor(c.error, Instant(0));
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->code, c.agentCode);
    }
}

} // namespace
} // namespace kestrelane
