#pragma once

#include "core/support/Error.h"

#include <string>

namespace kestrelane::helper {

enum class HostsHelperErrorKind {
    unexpectedArguments,
    inputTooLarge,
    currentUnreadable,
    changesOutsideBlock,
    invalidBlock,
    unsafeTarget,
    writeFailed,
    currentTooLarge,
    lockBusy,           // another helper's turn did not end within the bound
    unsafeLock,         // someone but root could take the helpers' lock
    foreignCopy,        // something the helper cannot remove lies at a copy's name
    failedAfterPutBack, // the text from before an interrupted write went back, then this failed
};

// How a refusal or failure that wrote nothing ends its message.
inline constexpr char leftUnchanged[] = "; the hosts file was left unchanged.";

class HostsHelperError : public KindedError<HostsHelperErrorKind, ErrorCategory::hostsHelper> {
public:
    HostsHelperError(Kind kind, std::string message) : KindedError(kind, std::move(message)) {}

    bool operator==(const HostsHelperError& other) const {
        return kind() == other.kind() && message() == other.message();
    }
};

} // namespace kestrelane::helper
