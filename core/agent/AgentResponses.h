#pragma once

#include "core/agent/AgentResponseEnvelope.h"
#include "core/agent/JSONValue.h"
#include "core/model/BlockSession.h"
#include "core/support/Instant.h"
#include "core/support/JsonWriter.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane::agent {

// The protocol's error codes and their messages. Other subsystems' error texts
// reach an agent only where they say what the agent needs to know and nothing
// else: the data file's own refusals, and the blocking session that refuses a
// start.
namespace codes {
inline constexpr std::string_view unsupportedVersion = "unsupported_version";
inline constexpr std::string_view unknownCommand = "unknown_command";
inline constexpr std::string_view userApprovalRequired = "user_approval_required";
inline constexpr std::string_view blockingRequiresApp = "blocking_requires_app";
inline constexpr std::string_view reminderRequiresApp = "reminder_requires_app";
inline constexpr std::string_view validationError = "validation_error";
inline constexpr std::string_view revisionConflict = "revision_conflict";
inline constexpr std::string_view invalidPayload = "invalid_payload";
inline constexpr std::string_view expectedRevisionRequired = "expected_revision_required";
inline constexpr std::string_view operationFailed = "operation_failed";
// Answered only by the command-line tool, for input it cannot read.
inline constexpr std::string_view invalidEnvelope = "invalid_envelope";
} // namespace codes

namespace messages {
inline constexpr std::string_view unsupportedVersion = "Only command version 1 is supported.";
inline constexpr std::string_view unknownCommandPrefix = "Unknown command: ";
inline constexpr std::string_view approveInApp =
    "Approve this recommendation in Wrenmoor before applying it.";
inline constexpr std::string_view dismissInApp = "Dismiss this recommendation in Wrenmoor.";
inline constexpr std::string_view startBlockedInApp =
    "Start this blocked task through Wrenmoor so protection is applied.";
inline constexpr std::string_view resumeBlockedInApp =
    "Resume this blocked task through Wrenmoor so protection is applied.";
inline constexpr std::string_view completeInApp =
    "Complete this task in Wrenmoor so its pending reminder is cancelled.";
inline constexpr std::string_view validationError = "The task details are invalid.";
inline constexpr std::string_view revisionConflict = "Refresh and retry.";
inline constexpr std::string_view expectedRevisionRequired =
    "Mutating commands require expected_revision.";
inline constexpr std::string_view operationFailed = "The command could not be completed.";
// An operation_failed on a state file that is gone while its state backups
// are kept: the user decides how to go on, never the tool by starting afresh.
inline constexpr std::string_view dataFileMissing =
    "The Kestrelane data file is missing, though earlier versions of it are kept. Nothing was "
    "changed. Ask the user to restore the data in Wrenmoor, or to start afresh there.";
// An operation_failed on a data folder that is not the user's alone.
inline constexpr std::string_view dataFolderNotPrivate =
    "The Kestrelane data folder, a folder above it or a file in it belongs to another account "
    "or can be changed by others, so it was not used. Nothing was changed. Wrenmoor tells the "
    "user which and how to fix it.";
// The operation_failed of a blocked start while `session` is stored, which
// refuses a second session: which session it is, in its mode, until when it
// runs or since when it waits to be finished, and what ends or finishes it.
std::string sessionStillStored(const BlockSession& session, Instant now);
// The operation_failed of a start (or of a pause, skip or completion) after
// which a block stands in the hosts file that no stored session asks for:
// another program ended the session while its block was being written, and
// taking it out failed. The failure's own words stay out: they name files.
inline constexpr std::string_view blockOutlivedSession =
    "Websites stay blocked: another program ended the blocking session while its block was "
    "being written, and the block could not be taken out of the hosts file. Open Wrenmoor to "
    "remove it.";
inline constexpr std::string_view invalidEnvelope = "Input must be a valid versioned JSON command.";
inline constexpr std::string_view taskNotFound = "Task not found.";
} // namespace messages

// A refusal: version 1, not ok, the revision when given, the detail (when
// given) as a text result, and the error.
AgentResponseEnvelope failure(std::string_view code, std::string_view message,
                              std::optional<std::int64_t> revision = std::nullopt,
                              std::optional<std::string> detail = std::nullopt);

// A success: version 1, ok, always a revision, the result when given.
AgentResponseEnvelope success(std::int64_t revision, std::optional<JSONValue> value = std::nullopt);

// A command's answer: the envelope, and for a result of records, the writer of
// that result. Such a result reaches the agent's response straight from the
// records; only a caller that wants the envelope turns it into a JSONValue.
struct AgentAnswer {
    AgentAnswer(AgentResponseEnvelope response) : envelope(std::move(response)) {}
    AgentAnswer(AgentResponseEnvelope response, ResultWriter writer)
        : envelope(std::move(response)), result(std::move(writer)) {}

    AgentResponseEnvelope envelope; // its result unset while `result` is set
    ResultWriter result;
};

// A success whose result is a record or a list of records; `record` is kept
// (a shared document costs no copy) until the answer is encoded.
template <class Record>
AgentAnswer successWithRecords(std::int64_t revision, Record record) {
    return {success(revision), [kept = std::move(record)](json::Writer& w) { write(w, kept); }};
}

// The failure for a thrown error, by its category: a task validation error,
// a revision conflict (with the stored revision and a detail naming both),
// the service's own argument errors, and anything else as "operation_failed",
// whose message is fixed but for the data file's refusals (their own text)
// and a stored session that refuses a start (see sessionStillStored, judged
// at `now`).
AgentResponseEnvelope failureFor(const std::exception_ptr& error, Instant now);

// A record (or list of records) as a result: written in its own JSON form with
// instants as ISO 8601 UTC texts with whole seconds, then read back. Throws
// EncodingError or json::ReadError.
template <class Record>
JSONValue jsonValue(const Record& record) {
    return resultValue([&](json::Writer& w) { write(w, record); });
}

} // namespace kestrelane::agent
