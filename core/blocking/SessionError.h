#pragma once

#include "support/Error.h"

namespace kestrelane {

// The blocking-session engine's own refusals.
class SessionError : public Error {
public:
    enum class Kind { alreadyActive, strictSessionLocked, invalidDuration, noEnabledDomains };

    explicit SessionError(Kind kind);

    static SessionError alreadyActive() { return SessionError(Kind::alreadyActive); }
    static SessionError strictSessionLocked() { return SessionError(Kind::strictSessionLocked); }
    static SessionError invalidDuration() { return SessionError(Kind::invalidDuration); }
    static SessionError noEnabledDomains() { return SessionError(Kind::noEnabledDomains); }

    Kind kind() const { return kind_; }
    bool operator==(const SessionError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace kestrelane
