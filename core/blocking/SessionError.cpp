#include "core/blocking/SessionError.h"

namespace kestrelane {

namespace {

std::string messageFor(SessionError::Kind kind) {
    switch (kind) {
    case SessionError::Kind::alreadyActive:
        return "A focus session is already active.";
    case SessionError::Kind::strictSessionLocked:
        return "Strict sessions cannot be ended before their timer expires.";
    case SessionError::Kind::invalidDuration:
        return "Choose a duration of at least one minute.";
    case SessionError::Kind::noEnabledDomains:
        return "Enable at least one domain before starting.";
    }
    return {};
}

} // namespace

SessionError::SessionError(Kind kind) : KindedError(kind, messageFor(kind)) {}

} // namespace kestrelane
