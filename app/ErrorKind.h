#pragma once

#include <exception>
#include <string>

namespace kestrelane {

// What kind of error an engine call on the core thread met, carried back to
// the GUI thread with its message (see capture()): a dismissed administrator
// prompt is the user's own choice, not a failure like a write that did not
// happen, and a task list changed meanwhile asks for a refresh, not a retry.
enum class ErrorKind {
    other,            // anything not named below
    promptDismissed,  // the administrator prompt was dismissed
    blockingFailed,   // the blocked-sites list could not be read, written or checked, or
                      // approval could not be asked for
    revisionConflict, // the stored tasks changed since they were read
    storageFailed,    // the data folder or a file in it could not be used
    invalidInput,     // what the user typed breaks a rule (blank title, bad domain)
    refused,          // the action does not fit the current state of tasks or sessions
};

// The kind of `error`, by its family and, where that decides, its own kind.
ErrorKind errorKindOf(const std::exception& error) noexcept;

// The text the user reads for `error`: its message, and for a state file that
// is gone or cannot be read, which file it is and the way back (a reader's
// own words are never all the user is told).
std::string userMessageOf(const std::exception& error);

} // namespace kestrelane
