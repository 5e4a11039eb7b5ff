/*
 * Maps each session refusal kind to the message the user sees and builds SessionError values
 * around it. Both constructors pass the kind on to KindedError, and blockOutlivedSession is the
 * one factory that can add caller text to the fixed message.
 */
#include "core/blocking/SessionError.h"

#include <utility>

namespace kestrelane {

namespace {

// The switch lists every kind. A value outside the enum falls through to the empty message below.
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
    case SessionError::Kind::blockOutlivedSession:
        return "Websites stay blocked: another Kestrelane program ended the blocking session "
               "while its block was being written, and the block could not be taken out of the "
               "hosts file.";
    }
    return {};
}

} // namespace

SessionError::SessionError(Kind kind) : KindedError(kind, messageFor(kind)) {}

SessionError::SessionError(Kind kind, std::string message)
    : KindedError(kind, std::move(message)) {}

SessionError SessionError::blockOutlivedSession(const std::string& reason) {
    const Kind kind = Kind::blockOutlivedSession;
    // With reason "disk full", the message is the fixed text, a space, then "disk full". An empty
    // reason gives the fixed text alone, with no trailing space.
    return reason.empty() ? SessionError(kind)
                          : SessionError(kind, messageFor(kind) + " " + reason);
}

} // namespace kestrelane
