/*
 * Checks how agent responses are encoded. failureFor maps any thrown value to an error code and
 * message, success pairs a revision with an optional result, and encodeResponse writes the
 * envelope as JSON with "ok" and "version":1, its keys in alphabetical order as the expected texts
 * show. It also checks that records become results with ISO 8601 instants and upper-case ids.
 * Writing records straight through a ResultWriter must give the same bytes as converting them to a
 * JSONValue first, and instants that cannot be encoded throw EncodingError.
 */
#include "core/agent/AgentResponses.h"
#include "core/agent/AgentServiceError.h"
#include "core/blocking/SessionError.h"
#include "core/model/FocusTask.h"
#include "core/model/PlanningProposal.h"
#include "core/model/ProductivityValidationError.h"
#include "core/store/LocalStoreError.h"
#include "core/store/TaskStoreError.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrelane::agent {
namespace {

// Each case compares the whole encoded text, so any extra key or wording fails. A SystemError, a
// runtime_error and even a thrown int all come out as the general operation_failed answer, without
// their own text.
TEST(AgentResponsesTests, ErrorsMapToTheirCodesAndNothingElseLeaks) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* response;
    };
    // Both validation errors share one message, whatever field failed. Only the revision conflict
    // adds keys: with 4 expected and 6 current, it carries "revision":6 and the result text
    // "Expected 4, current 6.".
    const Case cases[] = {
        {"blank title", std::make_exception_ptr(ProductivityValidationError::blankTitle()),
         R"({"error":{"code":"validation_error","message":"The task details are invalid."},"ok":false,"version":1})"},
        {"estimate", std::make_exception_ptr(ProductivityValidationError::invalidEstimate()),
         R"({"error":{"code":"validation_error","message":"The task details are invalid."},"ok":false,"version":1})"},
        {"conflict", std::make_exception_ptr(TaskStoreError::revisionConflict(4, 6)),
         R"({"error":{"code":"revision_conflict","message":"Refresh and retry."},"ok":false,"result":"Expected 4, current 6.","revision":6,"version":1})"},
        {"exhausted", std::make_exception_ptr(TaskStoreError::revisionExhausted(INT64_MAX)),
         R"({"error":{"code":"operation_failed","message":"The command could not be completed."},"ok":false,"version":1})"},
        {"payload", std::make_exception_ptr(AgentServiceError::invalidPayload("Missing title.")),
         R"({"error":{"code":"invalid_payload","message":"Missing title."},"ok":false,"version":1})"},
        {"revision", std::make_exception_ptr(AgentServiceError::expectedRevisionRequired()),
         R"({"error":{"code":"expected_revision_required","message":"Mutating commands require expected_revision."},"ok":false,"version":1})"},
        // The data file's refusals say why, in their own words.
        {"unreadable", std::make_exception_ptr(LocalStoreError::unreadable("It is a socket")),
         R"({"error":{"code":"operation_failed","message":"Kestrelane data could not be read: It is a socket"},"ok":false,"version":1})"},
        {"too large", std::make_exception_ptr(LocalStoreError::tooLarge("It would be too large")),
         R"({"error":{"code":"operation_failed","message":"It would be too large"},"ok":false,"version":1})"},
        {"schema", std::make_exception_ptr(LocalStoreError::unsupportedSchema(3)),
         R"({"error":{"code":"operation_failed","message":"This data was created by unsupported schema version 3."},"ok":false,"version":1})"},
        // A session that refuses a start is named (see sessionStillStored);
        // other refusals of the session engine, and one that does not know
        // the session, stay general.
        {"session running",
         std::make_exception_ptr(SessionError::alreadyActive(
             BlockSession{.id = *Uuid::parse("4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501"),
                          .mode = SessionMode::strict,
                          .startedAt = Instant(0),
                          .endsAt = Instant(794136600)})),
         R"({"error":{"code":"operation_failed","message":"A website blocking session is already active: the strict session 4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501 runs until 2026-03-02T09:30:00Z and cannot be ended before then. After its end, pausing, skipping or completing an active task here finishes it, and so does Wrenmoor when it runs; then try again."},"ok":false,"version":1})"},
        {"session unknown", std::make_exception_ptr(SessionError::alreadyActive()),
         R"({"error":{"code":"operation_failed","message":"The command could not be completed."},"ok":false,"version":1})"},
        // A block left standing is said, without the failure's own words.
        {"block left",
         std::make_exception_ptr(SessionError::blockOutlivedSession(
             "Could not update the hosts file: /etc/hosts is read-only")),
         R"({"error":{"code":"operation_failed","message":"Websites stay blocked: another program ended the blocking session while its block was being written, and the block could not be taken out of the hosts file. Open Wrenmoor to remove it."},"ok":false,"version":1})"},
        {"strict", std::make_exception_ptr(SessionError::strictSessionLocked()),
         R"({"error":{"code":"operation_failed","message":"The command could not be completed."},"ok":false,"version":1})"},
        {"busy", std::make_exception_ptr(LocalStoreError::lockBusy()),
         R"({"error":{"code":"operation_failed","message":"The Kestrelane data file is in use by another Kestrelane program. Try again in a moment."},"ok":false,"version":1})"},
        {"system", std::make_exception_ptr(SystemError("disk full", 28)),
         R"({"error":{"code":"operation_failed","message":"The command could not be completed."},"ok":false,"version":1})"},
        {"standard", std::make_exception_ptr(std::runtime_error("boom")),
         R"({"error":{"code":"operation_failed","message":"The command could not be completed."},"ok":false,"version":1})"},
        {"not an exception", std::make_exception_ptr(42),
         R"({"error":{"code":"operation_failed","message":"The command could not be completed."},"ok":false,"version":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The instant passed here is 0, yet the session case names its end time, so that time
        // comes from the session's endsAt and not from this argument.
        EXPECT_EQ(encodeResponse(failureFor(c.error, Instant(0))), c.response);
    }
}

TEST(AgentResponsesTests, RecordsBecomeResultsWithISODatesAndUpperCaseIDs) {
    // The id is parsed from lower case but appears in upper case in the result.
    const Uuid id = *Uuid::parse("4b402e53-3c5d-4a66-a9c5-c0dfb9c6a501");
    // createdAt carries a fraction of .999 and is written as 2026-03-02T09:30:00Z, so the ISO text
    // drops the fraction instead of rounding up. The suggested day becomes an object of day, month
    // and year.
    PlanningProposal proposal{.id = id,
                              .kind = ProposalKind::reduceLoad,
                              .taskID = id,
                              .reason = "Too much",
                              .suggestedPlannedDay = LocalDay{2026, 3, 10},
                              .status = ProposalStatus::dismissed,
                              .createdAt = Instant(794136600.999)};
    const JSONValue value = jsonValue(std::vector{proposal});
    EXPECT_EQ(
        encodeResponse(success(3, value)),
        R"({"ok":true,"result":[{"createdAt":"2026-03-02T09:30:00Z",)"
        R"("id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501","kind":"reduceLoad",)"
        R"("reason":"Too much","status":"dismissed","suggestedPlannedDay":{"day":10,"month":3,"year":2026},)"
        R"("taskID":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501"}],"revision":3,"version":1})");

    // An instant that ISO 8601 cannot express is an encoding error, not a result.
    proposal.createdAt = Instant(1e300);
    // jsonValue of a single record throws too, before any response is built.
    EXPECT_THROW(jsonValue(proposal), EncodingError);
}

// Written straight from the records, a result gives the very bytes of the same
// records read into a value first, down to integers beyond what a double holds
// exactly (2^53 + 1 comes out as 2^53: the protocol holds numbers as doubles).
TEST(AgentResponsesTests, RecordsWrittenStraightGiveTheBytesOfTheirValue) {
    // The title and notes hold quotes, a tab, a newline, a backslash, a slash, a control byte and
    // non-ASCII characters, so both paths must escape them alike. manualPosition is set to 2^53 +
    // 1.
    FocusTask odd = FocusTask::create({.title = "Say \"hi\"\tto caf\u00E9 \U0001F600\n",
                                       .plannedDay = LocalDay{2026, 3, 10},
                                       .estimatedMinutes = 25,
                                       .manualPosition = (std::int64_t{1} << 53) + 1,
                                       .createdAt = Instant(794136600.75)});
    // INT64_MAX and 1e21 test how both paths format numbers at the edges of double precision.
    odd.skipCount = INT64_MAX;
    odd.accumulatedFocusSeconds = 1e21;
    odd.notes = std::string("\x01\\/", 3);
    // A negative-zero instant and 0.1 seconds check that both paths print doubles the same way.
    FocusTask plain = FocusTask::create({.title = "Plain", .createdAt = Instant(-0.0)});
    plain.accumulatedFocusSeconds = 0.1;
    const std::vector<FocusTask> tasks{odd, plain};
    // write streams the records into the writer without first building a JSONValue.
    const ResultWriter writeTasks = [&](json::Writer& w) { write(w, tasks); };

    const std::string straight = encodeResponse(success(4), writeTasks);
    // Three outputs must agree: the streamed text, the text of the value built by jsonValue, and
    // the value that resultValue reads back from the writer.
    EXPECT_EQ(straight, encodeResponse(success(4, jsonValue(tasks))));
    EXPECT_EQ(resultValue(writeTasks), jsonValue(tasks));
    EXPECT_NE(straight.find(R"("manualPosition":9007199254740992,)"), std::string::npos);
    // skipCount passes through a double, so INT64_MAX does not come out with its exact digits.
    EXPECT_EQ(straight.find(R"("skipCount":9223372036854775807)"), std::string::npos);
    // The envelope's own numbers stay exact.
    const std::string exhausted = encodeResponse(success(INT64_MAX), writeTasks);
    // Unlike skipCount above, INT64_MAX as the revision keeps every digit.
    EXPECT_TRUE(exhausted.ends_with(R"("revision":9223372036854775807,"version":1})"));

    // A record that cannot be written fails the encoding, for the caller to
    // answer as it answers any other failure.
    odd.createdAt = Instant(1e300);
    // The throw escapes encodeResponse itself instead of turning into a failure response.
    EXPECT_THROW(encodeResponse(success(4), [&](json::Writer& w) { write(w, odd); }),
                 EncodingError);
}

} // namespace
} // namespace kestrelane::agent
