#pragma once

#include "core/model/BlockSession.h"
#include "core/support/Error.h"

#include <optional>

namespace kestrelane {

enum class SessionErrorKind {
    alreadyActive,
    strictSessionLocked,
    invalidDuration,
    noEnabledDomains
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

    // For alreadyActive: the session that runs, when the refusal knew it.
    const std::optional<BlockSession>& runningSession() const { return runningSession_; }

private:
    std::optional<BlockSession> runningSession_;
};

} // namespace kestrelane
