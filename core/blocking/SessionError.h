#pragma once

#include "core/support/Error.h"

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

    static SessionError alreadyActive() { return SessionError(Kind::alreadyActive); }
    static SessionError strictSessionLocked() { return SessionError(Kind::strictSessionLocked); }
    static SessionError invalidDuration() { return SessionError(Kind::invalidDuration); }
    static SessionError noEnabledDomains() { return SessionError(Kind::noEnabledDomains); }
};

} // namespace kestrelane
