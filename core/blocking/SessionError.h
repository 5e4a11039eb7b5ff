#pragma once

#include "core/model/BlockSession.h"
#include "core/support/Error.h"

#include <optional>
#include <string>

namespace kestrelane {

enum class SessionErrorKind {
    alreadyActive,
    strictSessionLocked,
    invalidDuration,
    noEnabledDomains,
    blockOutlivedSession
};

// The blocking-session engine's own refusals.
class SessionError : public KindedError<SessionErrorKind, ErrorCategory::session> {
public:
    explicit SessionError(Kind kind);

    // `running`: the stored session that refuses a second one, so that a
    // caller can say which session it is and until when it runs.
    static SessionError alreadyActive(std::optional<BlockSession> running = std::nullopt) {
        SessionError error(Kind::alreadyActive);
        error.runningSession_ = std::move(running);
        return error;
    }
    static SessionError strictSessionLocked() { return SessionError(Kind::strictSessionLocked); }
    static SessionError invalidDuration() { return SessionError(Kind::invalidDuration); }
    static SessionError noEnabledDomains() { return SessionError(Kind::noEnabledDomains); }
    // Another program ended the session while its block was being written,
    // and the hosts file could not be brought back in line with the stored
    // session: the block stands. `reason` is the failure that stopped it.
    static SessionError blockOutlivedSession(const std::string& reason);

    // For alreadyActive: the session that runs, when the refusal knew it.
    const std::optional<BlockSession>& runningSession() const { return runningSession_; }

private:
    SessionError(Kind kind, std::string message);

    std::optional<BlockSession> runningSession_;
};

} // namespace kestrelane
