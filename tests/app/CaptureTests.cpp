#include "FutureChain.h"
#include "blocking/BlockingEngine.h"
#include "blocking/DomainRules.h"
#include "blocking/SessionError.h"
#include "model/ProductivityValidationError.h"
#include "planning/RecommendationError.h"
#include "planning/TaskSessionError.h"
#include "store/DataBackupError.h"
#include "store/LocalStoreError.h"
#include "store/TaskStoreError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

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
        EXPECT_EQ(failed.error, message);
        EXPECT_EQ(failed.errorKind, c.kind);

        const Outcome<int> failedValue = capture([&] {
            c.fail();
            return 1;
        });
        EXPECT_FALSE(failedValue.succeeded());
        EXPECT_EQ(failedValue.error, message);
        EXPECT_EQ(failedValue.errorKind, c.kind);
    }
    EXPECT_EQ(capture([] { return 7; }).value, 7);
    EXPECT_TRUE(capture([] {}).succeeded());
}

} // namespace
} // namespace kestrelane
