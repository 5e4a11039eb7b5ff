// Hostile and broken input: malformed envelopes and malformed state files get
// their documented answer and exit status, never a crash or a sanitizer
// report, and the state file is left exactly as it was.

#include "core/support/Files.h"
#include "tests/cli/AgentToolHarness.h"
#include "tests/testing/OddFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

using testing::AgentToolHarness;
using testing::envelope;
using testing::folderEntries;
using testing::readTextFile;
using testing::refusalLine;

// What a case must answer: the tool's own refusal (exit status 64), or a
// response of the service with this error code (exit status 0; "" for success).
struct Answer {
    // True when the tool itself must refuse the input, with exit status 64 and the refusal line;
    // when it is set, code is never consulted by expectAnswerAndNothingChanged.
    bool refused = false;
    // The error code compared against the parsed response; a response without an error yields "",
    // so an empty code here means the command must succeed.
    std::string code;
};

// The one answer shared by every case the tool rejects before the service runs; the designated
// initializer leaves code empty.
const Answer refused{.refused = true};
// Builds a service answer from an error code, taking the string by value and moving it into the
// Answer.
Answer code(std::string value) {
    return {.refused = false, .code = std::move(value)};
}
// Matches only a response with no error: the comparison maps an absent error to "", which equals
// this code.
const Answer succeeds = code("");

// Returns a well-formed array nested depth levels deep.
std::string nested(std::size_t depth) {
    // Opening brackets first, then as many closing ones; nested(3) gives "[[[]]]", so the text is
    // 2 × depth characters long.
    return std::string(depth, '[') + std::string(depth, ']');
}

// One stored task, written compactly; every record kind of the document is
// present so that each level can be broken on its own.
const std::string storedTask =
    R"({"accumulatedFocusSeconds":0,"createdAt":794700000,"estimatedMinutes":25,)"
    R"("id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","manualPosition":0,"notes":"",)"
    R"("plannedDay":{"day":9,"month":3,"year":2026},"priority":"normal",)"
    R"("reminder":{"isEnabled":false,"remindTenMinutesBefore":false,"remindWhenOverdue":true},)"
    R"("skipCount":0,"status":"pending","title":"Write report","updatedAt":794700000})";

// Spliced into the document twice, first inside activeSession and then in groups; because replaced
// edits only the first match, a pattern found in this text changes the session's copy.
const std::string storedGroup =
    R"({"id":"5A1E0B9C-7D2F-4E3A-9B8C-1D2E3F4A5B6C","isEnabled":true,"name":"Reading",)"
    R"("rules":[{"domain":"example.com","id":"6B2F1CAD-8E3A-4F4B-AC9D-2E3F4A5B6C7D",)"
    R"("isEnabled":true}]})";

// Every state case starts from this valid document. Its revision of 7 is the value that the
// envelope cases send as expectedRevision, so their commands fail on the input and not on a
// conflict. The task's id appears as "id" only in the task, while the event and the proposal refer
// to it as "taskID".
const std::string baseDocument =
    R"({"activeSession":{"endsAt":794703600,"group":)" + storedGroup +
    R"(,"id":"7C3A2DBE-9F4B-4A5C-BDAE-3F4A5B6C7D8E","mode":"flexible","startedAt":794700000,)"
    R"("state":"completed"},)"
    R"("auditEvents":[{"action":"task.create","id":"8D4B3ECF-AA5C-4B6D-8EBF-4A5B6C7D8E9F",)"
    R"("source":"agent","taskID":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","timestamp":794700000}],)"
    R"("groups":[)" +
    storedGroup +
    R"(],"preferences":{"dailyCapacityMinutes":480},)"
    R"("proposals":[{"createdAt":794700000,"id":"9E5C4FD0-BB6D-4C7E-9FC0-5B6C7D8E9FA0",)"
    R"("kind":"reschedule","originalPlannedDay":{"day":9,"month":3,"year":2026},)"
    R"("reason":"Skipped three times.","status":"pending",)"
    R"("suggestedPlannedDay":{"day":10,"month":3,"year":2026},)"
    R"("taskID":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"}],)"
    R"("revision":7,"schemaVersion":2,"tasks":[)" +
    storedTask + "]}";

// What the data folder holds, less the lock file: taking the lock creates it,
// and it never holds data.
std::vector<std::string> dataEntries(const AgentToolHarness& tool) {
    // Taken from the harness's data folder, so it reflects exactly what the run left on disk.
    auto names = folderEntries(tool.dataFolder());
    // With the lock name removed, a run that takes the lock still passes the before/after equality
    // here and the {"state.json"} checks below.
    std::erase(names, "state.json.lock");
    return names;
}

// Runs `input` against `state` and checks the answer, standard error (silent
// but for a state file the tool cannot use, which it names with the reason),
// and that the data folder holds exactly what it held before.
void expectAnswerAndNothingChanged(const std::string& state, const std::string& input,
                                   const Answer& answer) {
    // Each call builds its own harness, so no case sees files left by another.
    AgentToolHarness tool;
    tool.writeState(state);
    // Snapshot taken after the state is written, so the later comparison catches any entry the run
    // adds or removes.
    const auto entriesBefore = dataEntries(tool);

    const auto run = tool.run(input);
    // Service answers must leave standard error empty; refusals must print exactly what
    // stateFileRefusalErrors gives for this harness, so refused envelopes and refused state files
    // share one check.
    EXPECT_EQ(run.errors, answer.refused ? testing::stateFileRefusalErrors(tool) : "");
    // A signal of 0 means the process ended on its own, so a crash fails here even if the exit
    // code happened to match.
    EXPECT_EQ(run.signal, 0);
    if (answer.refused) {
        // 64 is the tool's own refusal status, kept apart from the 0 of every service response.
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.output, refusalLine());
    } else {
        // Any service answer, error or not, exits with 0; the output is streamed on failure to
        // show what came back.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // ASSERT stops this helper on a missing final newline, which skips the parse and the file
        // checks below for this case.
        ASSERT_TRUE(run.output.ends_with('\n')) << run.output;
        // Parses the one-line response; the error code is then read from it, and an absent error
        // counts as "".
        const auto response = AgentResponseEnvelope::parse(run.output);
        EXPECT_EQ(response.error ? response.error->code : "", answer.code) << run.output;
    }
    // Byte-for-byte equality: no case here may save, even when the command succeeds or the service
    // answers with an error.
    EXPECT_EQ(readTextFile(tool.stateFile()), state);
    // The folder listing must match the snapshot, so no temporary or extra file may be left
    // behind.
    EXPECT_EQ(dataEntries(tool), entriesBefore);
}

// Malformed envelopes against a valid state file.

struct EnvelopeCase {
    // Becomes the test-name suffix through the generator below and is what PrintTo shows; gtest
    // accepts only letters, digits and underscores in such names.
    const char* name;
    // The exact bytes sent to the tool on standard input, which may include NUL and invalid UTF-8.
    std::string input;
    Answer answer;

    // Prints the name alone, so a failure does not dump the input, which for nested(100000) runs
    // to 200000 characters.
    friend void PrintTo(const EnvelopeCase& c, std::ostream* out) { *out << c.name; }
};

// Value-parameterized fixture: the single test body below runs once for each EnvelopeCase in the
// Envelopes instantiation.
class MalformedEnvelopeTests : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(MalformedEnvelopeTests, AnswersAsDocumentedAndChangesNothing) {
    // Every envelope case runs against the same valid baseDocument, so the answer depends only on
    // the input.
    expectAnswerAndNothingChanged(baseDocument, GetParam().input, GetParam().answer);
}

// Envelope head for a create at the stored revision, left open so each case appends its "payload"
// key and the closing braces.
const std::string createPrefix = R"({"version":1,"command":"tasks.create","expectedRevision":7,)";
// Names the task stored in baseDocument, so update cases address a task that exists.
const std::string taskID = R"("task_id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D")";
// Leaves the payload object open after task_id; cases append ",key:value" and then "}}" to close
// the payload and the envelope.
const std::string updatePrefix =
    R"({"version":1,"command":"tasks.update","expectedRevision":7,"payload":{)" + taskID;

// Refused cases are rejected by the tool before any service code runs; code(...) cases reach the
// service and come back with exit 0. The table fixes several orders: MissingRevisionBeforePayload
// gets expected_revision_required although its task_id is also wrong, type faults (1e308, "NaN")
// are invalid_payload while an in-type value out of range (1441) is validation_error, and a number
// too large for the version is refused while the same kind of number under an ignored key
// succeeds.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, MalformedEnvelopeTests,
    ::testing::Values(
        // Not a command at all.
        EnvelopeCase{"Blank", " \n\t ", refused}, EnvelopeCase{"Null", "null", refused},
        EnvelopeCase{"Number", "1", refused}, EnvelopeCase{"Text", R"("tasks.list")", refused},
        EnvelopeCase{"ArrayOfEnvelope", "[" + envelope("tasks.list") + "]", refused},
        EnvelopeCase{"Truncated", R"({"version":1,"command":"tasks.li)", refused},
        EnvelopeCase{"MissingClosingBrace", R"({"version":1,"command":"tasks.list")", refused},
        EnvelopeCase{"TrailingGarbage", envelope("tasks.list") + " x", refused},
        EnvelopeCase{"TwoEnvelopes", envelope("tasks.list") + envelope("tasks.list"), refused},
        EnvelopeCase{"TrailingComma", R"({"version":1,"command":"tasks.list",})", refused},
        EnvelopeCase{"SingleQuotes", R"({'version':1,'command':'tasks.list'})", refused},
        EnvelopeCase{"ByteOrderMark", "\xEF\xBB\xBF" + envelope("tasks.list"), refused},
        EnvelopeCase{"NulByteAfter", envelope("tasks.list") + std::string(1, '\0'), refused},
        EnvelopeCase{"BinaryNoise", std::string("\x00\x01\xFE\xFF\x7F", 5), refused},
        // Wrong or missing envelope keys.
        EnvelopeCase{"MissingVersion", R"({"command":"tasks.list"})", refused},
        EnvelopeCase{"NullVersion", R"({"version":null,"command":"tasks.list"})", refused},
        EnvelopeCase{"VersionAsText", R"({"version":"1","command":"tasks.list"})", refused},
        EnvelopeCase{"VersionAsBoolean", R"({"version":true,"command":"tasks.list"})", refused},
        EnvelopeCase{"FractionalVersion", R"({"version":1.5,"command":"tasks.list"})", refused},
        EnvelopeCase{"VersionAsObject", R"({"version":{},"command":"tasks.list"})", refused},
        EnvelopeCase{"MissingCommand", R"({"version":1})", refused},
        EnvelopeCase{"CommandAsNumber", R"({"version":1,"command":5})", refused},
        EnvelopeCase{"CommandAsArray", R"({"version":1,"command":["tasks.list"]})", refused},
        EnvelopeCase{"RevisionAsText",
                     R"({"version":1,"command":"tasks.create","expectedRevision":"7",)"
                     R"("payload":{"title":"A"}})",
                     refused},
        EnvelopeCase{"RevisionFractional",
                     R"({"version":1,"command":"tasks.list","expectedRevision":7.5})", refused},
        EnvelopeCase{"ApprovalAsNumber",
                     R"({"version":1,"command":"proposals.approve","userApproval":1})", refused},
        EnvelopeCase{"ApprovalAsText",
                     R"({"version":1,"command":"tasks.list","userApproval":"true"})", refused},
        EnvelopeCase{"PayloadAsArray", R"({"version":1,"command":"tasks.list","payload":[]})",
                     refused},
        EnvelopeCase{"PayloadAsText", R"({"version":1,"command":"tasks.list","payload":"x"})",
                     refused},
        // A key written twice: which value the agent meant is anyone's guess.
        EnvelopeCase{"CommandTwice",
                     R"({"version":1,"command":"tasks.list","expectedRevision":7,)"
                     R"("payload":{"title":"A"},"command":"tasks.create"})",
                     refused},
        EnvelopeCase{"PayloadKeyTwice", createPrefix + R"("payload":{"title":"A","title":"B"}})",
                     refused},
        EnvelopeCase{"KeyTwiceInAnIgnoredKey",
                     R"({"version":1,"command":"tasks.list","x":{"a":1,"\u0061":2}})", refused},
        // Huge and NaN-like numbers.
        EnvelopeCase{"VersionBeyondDoubles", R"({"version":1e400,"command":"tasks.list"})",
                     refused},
        EnvelopeCase{"VersionBeyond64Bits",
                     R"({"version":99999999999999999999,"command":"tasks.list"})", refused},
        EnvelopeCase{"VersionTwoToThe63", R"({"version":9223372036854775808,"command":"x"})",
                     refused},
        EnvelopeCase{"RevisionBeyondDoubles",
                     R"({"version":1,"command":"tasks.create","expectedRevision":-1e999,)"
                     R"("payload":{"title":"A"}})",
                     refused},
        EnvelopeCase{"NaN", R"({"version":NaN,"command":"tasks.list"})", refused},
        EnvelopeCase{"Infinity", R"({"version":1,"command":"tasks.list","x":Infinity})", refused},
        EnvelopeCase{"NegativeInfinity", R"({"version":1,"command":"tasks.list","x":-Infinity})",
                     refused},
        EnvelopeCase{"HexNumber", R"({"version":0x1,"command":"tasks.list"})", refused},
        EnvelopeCase{"LeadingZero", R"({"version":01,"command":"tasks.list"})", refused},
        EnvelopeCase{"HugeNumberInPayload",
                     createPrefix + R"("payload":{"title":"A","estimated_minutes":1e308}})",
                     code("invalid_payload")},
        EnvelopeCase{"NaNTextAsEstimate",
                     createPrefix + R"("payload":{"title":"A","estimated_minutes":"NaN"}})",
                     code("invalid_payload")},
        EnvelopeCase{"InfinityTextAsEstimate",
                     updatePrefix + R"(,"estimated_minutes":"Infinity"}})",
                     code("invalid_payload")},
        EnvelopeCase{"EstimateBeyond64Bits",
                     createPrefix + R"("payload":{"title":"A","estimated_minutes":9.3e18}})",
                     code("invalid_payload")},
        EnvelopeCase{"EstimateBeyond64BitIntegers",
                     createPrefix +
                         R"("payload":{"title":"A","estimated_minutes":123456789012345678901234}})",
                     code("invalid_payload")},
        EnvelopeCase{"IntegerBeyond64BitsInAnIgnoredKey",
                     R"({"version":1,"command":"tasks.list","x":-9223372036854775809})", succeeds},
        EnvelopeCase{"EstimateOutOfRange",
                     createPrefix + R"("payload":{"title":"A","estimated_minutes":1441}})",
                     code("validation_error")},
        // Invalid UTF-8, in every place a text can sit.
        EnvelopeCase{"InvalidUTF8InCommand", "{\"version\":1,\"command\":\"tasks.\xFF\"}", refused},
        EnvelopeCase{"InvalidUTF8InIgnoredKey",
                     "{\"version\":1,\"command\":\"tasks.list\",\"\xC0\xAF\":1}", refused},
        EnvelopeCase{"OverlongEncodingInTitle",
                     createPrefix + "\"payload\":{\"title\":\"\xC0\xAF\"}}", refused},
        EnvelopeCase{"TruncatedSequenceInTitle",
                     createPrefix + "\"payload\":{\"title\":\"\xE2\x82\"}}", refused},
        EnvelopeCase{"LoneSurrogateEscape", R"({"version":1,"command":"\ud800"})", refused},
        EnvelopeCase{"EncodedSurrogateInTitle",
                     createPrefix + "\"payload\":{\"title\":\"\xED\xA0\x80\"}}", refused},
        // Deep nesting: refused before it can cost stack, wherever it sits.
        EnvelopeCase{"DeepPayload",
                     R"({"version":1,"command":"tasks.list","payload":{"x":)" + nested(100) + "}}",
                     refused},
        EnvelopeCase{"DeepIgnoredKey",
                     R"({"version":1,"command":"tasks.list","x":)" + nested(100000) + "}", refused},
        EnvelopeCase{"DeepObjects",
                     [] {
                         // Built in an immediately invoked lambda because a depth of 5000 objects
                         // is too long to write out.
                         std::string text = R"({"version":1,"command":"tasks.list","payload":)";
                         for (int i = 0; i < 5000; ++i) {
                             // Each step opens one object and its key, with the value still to
                             // come, so after the loop 5000 objects are open.
                             text += R"({"a":)";
                         }
                         // The innermost value 1, then 5000 braces closing the inner objects and
                         // one for the envelope, so the text is well formed and only its depth is
                         // at fault.
                         return text + "1" + std::string(5000, '}') + "}";
                     }(),
                     refused},
        EnvelopeCase{"UnclosedNesting",
                     R"({"version":1,"command":"tasks.list","x":)" + std::string(50000, '['),
                     refused},
        // Wrong payload types, each answered by the service.
        EnvelopeCase{"TitleAsNumber", createPrefix + R"("payload":{"title":5}})",
                     code("invalid_payload")},
        EnvelopeCase{"TitleAsNull", createPrefix + R"("payload":{"title":null}})",
                     code("invalid_payload")},
        EnvelopeCase{"TitleAsObject", createPrefix + R"("payload":{"title":{"text":"A"}}})",
                     code("invalid_payload")},
        EnvelopeCase{"BlankTitle", createPrefix + R"("payload":{"title":" \n\t "}})",
                     code("validation_error")},
        EnvelopeCase{"EstimateAsBoolean",
                     createPrefix + R"("payload":{"title":"A","estimated_minutes":true}})",
                     code("invalid_payload")},
        EnvelopeCase{"EstimateAsArray", updatePrefix + R"(,"estimated_minutes":[25]}})",
                     code("invalid_payload")},
        EnvelopeCase{"TaskIDAsNumber",
                     R"({"version":1,"command":"tasks.update","expectedRevision":7,)"
                     R"("payload":{"task_id":5}})",
                     code("invalid_payload")},
        EnvelopeCase{"TaskIDNotAUUID",
                     R"({"version":1,"command":"tasks.update","expectedRevision":7,)"
                     R"("payload":{"task_id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4"}})",
                     code("invalid_payload")},
        EnvelopeCase{"UnknownTask",
                     R"({"version":1,"command":"tasks.update","expectedRevision":7,)"
                     R"("payload":{"task_id":"00000000-0000-0000-0000-000000000000"}})",
                     code("invalid_payload")},
        EnvelopeCase{"StaleRevision",
                     R"({"version":1,"command":"tasks.create","expectedRevision":6,)"
                     R"("payload":{"title":"A"}})",
                     code("revision_conflict")},
        EnvelopeCase{"RevisionAtTheLimit",
                     R"({"version":1,"command":"tasks.update",)"
                     R"("expectedRevision":9223372036854775807,"payload":{)" +
                         taskID + "}}",
                     code("revision_conflict")},
        EnvelopeCase{"MissingRevisionBeforePayload",
                     R"({"version":1,"command":"tasks.update","payload":{"task_id":5}})",
                     code("expected_revision_required")},
        // Read-only commands never change anything, whatever else they carry.
        EnvelopeCase{"ListIgnoresItsPayload",
                     R"({"version":1,"command":"tasks.list","expectedRevision":99,)"
                     R"("payload":{"x":)" +
                         nested(40) + R"(,"title":5}})",
                     succeeds},
        EnvelopeCase{"ProposalsListIgnoresJunkKeys",
                     R"({"version":1,"command":"proposals.list","userApproval":null,)"
                     R"("payload":null,"expectedRevision":null,"extra":[1,"two",{"3":null}]})",
                     succeeds},
        EnvelopeCase{"EmptyCommand", R"({"version":1,"command":""})", code("unknown_command")},
        EnvelopeCase{"NulInCommand", R"({"version":1,"command":"tasks.list\u0000"})",
                     code("unknown_command")},
        EnvelopeCase{"VersionZero", R"({"version":0,"command":"tasks.create"})",
                     code("unsupported_version")},
        EnvelopeCase{"NegativeVersion", R"({"version":-9223372036854775808,"command":"x"})",
                     code("unsupported_version")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Malformed state files with a well-formed command.

struct StateCase {
    // Test-name suffix and PrintTo output, held to the same character rules as EnvelopeCase::name.
    const char* name;
    // Written as the state file before the run; it is also what the file must still hold
    // afterwards.
    std::string state;
    // The expected answer to input on this state.
    Answer answer;
    // The command to run; a refusal is also checked with a mutating command.
    std::string input = envelope("tasks.list");
    // A fault that only a change reads (the audit log, which the commands
    // that only read pass over): the command answers, a change is refused.
    bool changeRefused = false;

    // Prints the name alone, since a state such as UnclosedNesting holds 100000 braces.
    friend void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }
};

// Value-parameterized fixture for the States instantiation; the plain TEST cases below share its
// suite name.
class MalformedStateTests : public ::testing::TestWithParam<StateCase> {};

TEST_P(MalformedStateTests, AnswersAsDocumentedAndLeavesTheFileAlone) {
    // The case is held by reference to the parameter gtest keeps for this test.
    const StateCase& c = GetParam();
    // First run: the case's own command against its state.
    expectAnswerAndNothingChanged(c.state, c.input, c.answer);
    // Second run for states refused outright and for those whose fault only a change reads: a
    // create at revision 7 must be refused and leave the file alone, even when the first run
    // answered normally.
    if (c.answer.refused || c.changeRefused) {
        // A document that cannot be read is never replaced by one that can.
        expectAnswerAndNothingChanged(c.state, envelope("tasks.create", 7, R"({"title":"A"})"),
                                      refused);
    }
}

// The base document with the first `from` replaced by `to`.
std::string replaced(const std::string& from, const std::string& to) {
    // A copy of the base document, so each case edits its own text.
    std::string text = baseDocument;
    // find returns the first match only, so later copies of the same text stay as they were.
    const auto at = text.find(from);
    if (at == std::string::npos) {
        // A pattern that is not in the base document is reported, so a typo cannot quietly turn a
        // case into a test of the valid document.
        ADD_FAILURE() << "not in the base document: " << from;
        return text;
    }
    // Replaces from.size() characters at the match, so to may differ in length; "revision":7 →
    // "revision":"7" makes the text two characters longer.
    return text.replace(at, from.size(), to);
}

// Guards the state cases: if the base document were unreadable, every refused case would pass for
// the wrong reason.
TEST(MalformedStateTests, TheBaseDocumentIsValid) {
    AgentToolHarness tool;
    tool.writeState(baseDocument);
    // command() is the harness's structured call, giving ok and the revision instead of raw
    // output.
    const auto listed = tool.command(envelope("tasks.list"));
    EXPECT_TRUE(listed.ok);
    // The revision read back must be the 7 written in baseDocument, which the envelope cases send
    // as expectedRevision.
    EXPECT_EQ(listed.revision, 7);
}

// Patterns carry extra context where text recurs: createdAt is pinned to the task by the following
// "estimatedMinutes", because the proposal also has one. Where an array or object changes type,
// its old brackets live on under an "unused" key, so the JSON stays well formed and only the type
// is at fault. The three audit-event cases set changeRefused: their read answers and the create is
// refused. RevisionThatCannotGrow stores the largest signed 64-bit revision and sends it as
// expectedRevision, so the create gets operation_failed and not a conflict.
INSTANTIATE_TEST_SUITE_P(
    States, MalformedStateTests,
    ::testing::Values(
        // Not a document.
        StateCase{"Empty", "", refused}, StateCase{"Blank", "  \n", refused},
        StateCase{"NotJSON", "state", refused}, StateCase{"Array", "[]", refused},
        StateCase{"Null", "null", refused}, StateCase{"Number", "2", refused},
        StateCase{"EmptyObject", "{}", refused},
        StateCase{"TruncatedInTheMiddle", baseDocument.substr(0, baseDocument.size() / 2), refused},
        StateCase{"LastByteMissing", baseDocument.substr(0, baseDocument.size() - 1), refused},
        StateCase{"TwoDocuments", baseDocument + baseDocument, refused},
        StateCase{"NulByte", baseDocument + std::string(1, '\0'), refused},
        // The schema version.
        StateCase{"NewerSchema", replaced(R"("schemaVersion":2)", R"("schemaVersion":3)"), refused},
        StateCase{"SchemaAsText", replaced(R"("schemaVersion":2)", R"("schemaVersion":"2")"),
                  refused},
        StateCase{"SchemaFractional", replaced(R"("schemaVersion":2)", R"("schemaVersion":2.5)"),
                  refused},
        StateCase{"SchemaMissing", replaced(R"("schemaVersion":2,)", ""), refused},
        // A key written twice.
        StateCase{"TasksTwice", replaced(R"("tasks":[)", R"("tasks":[],"tasks":[)"), refused},
        StateCase{"TitleTwice",
                  replaced(R"("title":"Write report")", R"("title":"Write report","title":"B")"),
                  refused},
        // Top-level fields of the wrong type.
        StateCase{"RevisionAsText", replaced(R"("revision":7)", R"("revision":"7")"), refused},
        StateCase{"RevisionFractional", replaced(R"("revision":7)", R"("revision":7.5)"), refused},
        StateCase{"TasksAsObject", replaced(R"("tasks":[)" + storedTask + "]", R"("tasks":{})"),
                  refused},
        StateCase{"TaskAsNumber", replaced(R"("tasks":[)" + storedTask + "]", R"("tasks":[5])"),
                  refused},
        StateCase{"TaskAsNull", replaced(R"("tasks":[)" + storedTask + "]", R"("tasks":[null])"),
                  refused},
        StateCase{"GroupsAsText", replaced(R"("groups":[)" + storedGroup + "]", R"("groups":"x")"),
                  refused},
        StateCase{"EventsAsObject",
                  replaced(R"("auditEvents":[)", R"("auditEvents":{},"unused":[)"), refused},
        StateCase{"ProposalsAsNumber", replaced(R"("proposals":[)", R"("proposals":5,"unused":[)"),
                  refused},
        StateCase{"PreferencesAsArray",
                  replaced(R"("preferences":{"dailyCapacityMinutes":480})", R"("preferences":[])"),
                  refused},
        StateCase{"SessionAsNumber",
                  replaced(R"("activeSession":{)", R"("activeSession":5,"unused":{)"), refused},
        // Fields of a task.
        StateCase{"TaskIDAsNumber",
                  replaced(R"("id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D")", R"("id":5)"), refused},
        StateCase{"TaskIDNotAUUID",
                  replaced(R"("id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D")", R"("id":"task-1")"),
                  refused},
        StateCase{"TitleAsNumber", replaced(R"("title":"Write report")", R"("title":5)"), refused},
        StateCase{"BlankTitle", replaced(R"("title":"Write report")", R"("title":"   ")"), refused},
        StateCase{"NotesMissing", replaced(R"("notes":"",)", ""), refused},
        StateCase{"UnknownPriority", replaced(R"("priority":"normal")", R"("priority":"Normal")"),
                  refused},
        StateCase{"PriorityAsNumber", replaced(R"("priority":"normal")", R"("priority":2)"),
                  refused},
        StateCase{"UnknownStatus", replaced(R"("status":"pending")", R"("status":"done")"),
                  refused},
        StateCase{"PositionAsText", replaced(R"("manualPosition":0)", R"("manualPosition":"0")"),
                  refused},
        StateCase{"EstimateOutOfRange",
                  replaced(R"("estimatedMinutes":25)", R"("estimatedMinutes":5000)"), refused},
        StateCase{"EstimateBeyond64Bits",
                  replaced(R"("estimatedMinutes":25)", R"("estimatedMinutes":1e19)"), refused},
        StateCase{"SkipCountBeyond64Bits",
                  replaced(R"("skipCount":0)", R"("skipCount":99999999999999999999)"), refused},
        StateCase{"FocusSecondsAsText",
                  replaced(R"("accumulatedFocusSeconds":0)", R"("accumulatedFocusSeconds":"0")"),
                  refused},
        StateCase{"CreatedAtAsText",
                  replaced(R"("createdAt":794700000,"estimatedMinutes")",
                           R"("createdAt":"2026-03-08T22:00:00Z","estimatedMinutes")"),
                  refused},
        StateCase{"CreatedAtAsNaNText",
                  replaced(R"("createdAt":794700000,"estimatedMinutes")",
                           R"("createdAt":"NaN","estimatedMinutes")"),
                  refused},
        StateCase{"CreatedAtNaN",
                  replaced(R"("createdAt":794700000,"estimatedMinutes")",
                           R"("createdAt":NaN,"estimatedMinutes")"),
                  refused},
        StateCase{
            "FocusSecondsInfinity",
            replaced(R"("accumulatedFocusSeconds":0)", R"("accumulatedFocusSeconds":Infinity)"),
            refused},
        StateCase{"FocusSecondsBeyondDoubles",
                  replaced(R"("accumulatedFocusSeconds":0)", R"("accumulatedFocusSeconds":1e999)"),
                  refused},
        StateCase{"UpdatedAtMissing", replaced(R"(,"updatedAt":794700000)", ""), refused},
        StateCase{"DayAsText",
                  replaced(R"("plannedDay":{"day":9,"month":3,"year":2026})",
                           R"("plannedDay":"2026-03-09")"),
                  refused},
        StateCase{"DayPartAsText",
                  replaced(R"("plannedDay":{"day":9,)", R"("plannedDay":{"day":"9",)"), refused},
        StateCase{"ReminderSwitchAsNumber",
                  replaced(R"("reminder":{"isEnabled":false)", R"("reminder":{"isEnabled":0)"),
                  refused},
        StateCase{"ReminderAsText",
                  replaced(R"("reminder":{"isEnabled":false,"remindTenMinutesBefore":false,)"
                           R"("remindWhenOverdue":true})",
                           R"("reminder":"on")"),
                  refused},
        StateCase{"BlockingGroupAsNumber",
                  replaced(R"("notes":"",)", R"("blockingGroupID":5,"notes":"",)"), refused},
        // Groups, sessions, proposals, events and preferences.
        StateCase{"RuleAsNumber", replaced(R"("rules":[{)", R"("rules":[5,{)"), refused},
        StateCase{"RuleSwitchAsText",
                  replaced(R"("domain":"example.com","id":"6B2F1CAD-8E3A-4F4B-AC9D-2E3F4A5B6C7D",)"
                           R"("isEnabled":true)",
                           R"("domain":"example.com","id":"6B2F1CAD-8E3A-4F4B-AC9D-2E3F4A5B6C7D",)"
                           R"("isEnabled":"yes")"),
                  refused},
        StateCase{"UnknownSessionMode", replaced(R"("mode":"flexible")", R"("mode":"relaxed")"),
                  refused},
        StateCase{"SessionEndAsText", replaced(R"("endsAt":794703600)", R"("endsAt":"soon")"),
                  refused},
        StateCase{"UnknownProposalKind", replaced(R"("kind":"reschedule")", R"("kind":"grow")"),
                  refused},
        StateCase{"ProposalDayAsArray",
                  replaced(R"("originalPlannedDay":{"day":9,"month":3,"year":2026})",
                           R"("originalPlannedDay":[9,3,2026])"),
                  refused},
        StateCase{"UnknownEventSource", replaced(R"("source":"agent")", R"("source":"robot")"),
                  succeeds, envelope("tasks.list"), true},
        StateCase{"EventTimeNull", replaced(R"("timestamp":794700000)", R"("timestamp":null)"),
                  succeeds, envelope("tasks.list"), true},
        StateCase{"EventAsNumber", replaced(R"("auditEvents":[{)", R"("auditEvents":[5,{)"),
                  succeeds, envelope("review.get"), true},
        StateCase{"CapacityAsText",
                  replaced(R"("dailyCapacityMinutes":480)", R"("dailyCapacityMinutes":"480")"),
                  refused},
        // Invalid UTF-8 and deep nesting anywhere in the file.
        StateCase{"InvalidUTF8InTitle",
                  replaced(R"("title":"Write report")", "\"title\":\"Write \xFF report\""),
                  refused},
        StateCase{"OverlongEncodingInNotes", replaced(R"("notes":"")", "\"notes\":\"\xC0\xAF\""),
                  refused},
        StateCase{"LoneSurrogateInReason",
                  replaced(R"("reason":"Skipped three times.")", R"("reason":"\udc00")"), refused},
        StateCase{"DeepUnknownKey",
                  replaced(R"("revision":7)", R"("revision":7,"future":)" + nested(200)), refused},
        StateCase{"UnclosedNesting", R"({"schemaVersion":2,"x":)" + std::string(100000, '{'),
                  refused},
        // Readable documents that the command still cannot serve: the service's
        // answer, and nothing saved.
        StateCase{"DateBeyondWhatTextCanShow",
                  replaced(R"("createdAt":794700000,"estimatedMinutes")",
                           R"("createdAt":1e300,"estimatedMinutes")"),
                  code("operation_failed")},
        StateCase{"RevisionThatCannotGrow",
                  replaced(R"("revision":7)", R"("revision":9223372036854775807)"),
                  code("operation_failed"),
                  envelope("tasks.create", 9223372036854775807, R"({"title":"A"})")},
        StateCase{
            "UnknownKeysEverywhereAreIgnored",
            replaced(R"("skipCount":0)", R"("skipCount":0,"mood":{"deep":)" + nested(60) + "}"),
            succeeds},
        StateCase{"IntegerBeyond64BitsInAnUnknownKey",
                  replaced(R"("revision":7)", R"("revision":7,"future":-9223372036854775809)"),
                  succeeds}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A command refused whatever the data holds is answered before the state
// file is opened: on a state file the tool could not use (a named pipe, which
// any read would refuse at once), it still gets its own refusal, and the
// file is left alone. Before, every command read the whole file first.
TEST(MalformedStateTests, ARefusalThatNeedsNoDataIsAnsweredBeforeTheStateFileIsOpened) {
    // Each pair is an input and the error code the service must return while the state file is a
    // pipe; every one is decided from the envelope alone.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"version":2,"command":"tasks.create"})", "unsupported_version"},
        {R"({"version":1,"command":"nonsense"})", "unknown_command"},
        {envelope("tasks.create", std::nullopt, R"({"title":"A"})"), "expected_revision_required"},
        {envelope("tasks.complete"), "expected_revision_required"},
        {envelope("proposals.generate"), "expected_revision_required"},
        {envelope("tasks.create", 7, R"({"title":5})"), "invalid_payload"},
        {envelope("tasks.create", 7, R"({"title":"A","estimated_minutes":"25"})"),
         "invalid_payload"},
        {envelope("tasks.create", 7, R"({"title":" "})"), "validation_error"},
        {envelope("tasks.create", 7, R"({"title":"A","estimated_minutes":1441})"),
         "validation_error"},
        {envelope("tasks.update", 7, R"({"task_id":"task 1"})"), "invalid_payload"},
        {envelope("tasks.start", std::nullopt, R"({"task_id":"task 1"})"), "invalid_payload"},
        {envelope("proposals.approve", 7,
                  R"({"proposal_id":"9E5C4FD0-BB6D-4C7E-9FC0-5B6C7D8E9FA0"})"),
         "user_approval_required"},
    };
    // Both structured bindings name fields of a const pair, so neither is copied.
    for (const auto& [input, code] : cases) {
        // Labels each failure with its input, since all cases share one loop body.
        SCOPED_TRACE(input);
        // A harness per input, each with its own pipe at the state path.
        AgentToolHarness tool;
        // A pipe stands in the place of state.json; the empty standard error checked below shows
        // the store never reported the file.
        testing::makeOddFile(testing::OddFileKind::fifo, tool.stateFile());
        // The run is killed after 20 seconds; timedOut then shows that the tool waited on the
        // pipe.
        const auto run = tool.run(input, std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut);
        // A service error response, so the exit status is 0, not the refusal's 64.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.errors, "");
        // errorCode extracts the code from the parsed response, so the refusal is told apart from
        // success.
        EXPECT_EQ(testing::errorCode(AgentResponseEnvelope::parse(run.output)), code);
        // Only the pipe remains, with the lock filtered out by dataEntries, so the answer wrote
        // nothing.
        EXPECT_EQ(dataEntries(tool), std::vector<std::string>{"state.json"});
    }
    // A command that passes those checks reads the file, and is refused for it.
    AgentToolHarness tool;
    // A fresh pipe for the counter-case, since the loop's harnesses are gone.
    testing::makeOddFile(testing::OddFileKind::fifo, tool.stateFile());
    // A well-formed create at revision 7 passes every envelope check, so the store must read the
    // pipe and the tool refuses with its own line.
    EXPECT_EQ(tool.run(envelope("tasks.create", 7, R"({"title":"A"})")).output, refusalLine());
}

// A folder at the state path, checked for a read and for a change.
TEST(MalformedStateTests, AStateFileThatIsAFolderIsRefused) {
    AgentToolHarness tool;
    // create_directories makes state.json itself a folder, along with its parents.
    fs::create_directories(tool.stateFile());
    for (const auto& input :
         {envelope("tasks.list"), envelope("tasks.create", 0, R"({"title":"A"})")}) {
        // No timeout is passed here, unlike the pipe cases.
        const auto run = tool.run(input);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.output, refusalLine());
        // Standard error must name the folder with the store's reason.
        EXPECT_EQ(run.errors, testing::stateFileRefusalErrors(tool));
    }
    // The folder must still exist and be empty: the tool neither removed it nor wrote into it.
    EXPECT_TRUE(fs::is_directory(tool.stateFile()));
    EXPECT_TRUE(folderEntries(tool.stateFile()).empty());
}

// A state file that is not a regular file, or is too large to read, is
// refused at once; before, a named pipe there kept the tool waiting for ever.
TEST(MalformedStateTests, OddAndOversizedStateFilesAreRefusedAtOnce) {
    // Each case gives a name and a make function that plants an unusable file at the state path.
    for (const auto& c : testing::unreadableFileCases()) {
        // Labels failures with the kind of file, as the cases share one loop body.
        SCOPED_TRACE(c.name);
        AgentToolHarness tool;
        // Built before any run, so both commands meet the same file.
        c.make(tool.stateFile());
        for (const auto& input :
             {envelope("tasks.list"), envelope("tasks.create", 0, R"({"title":"A"})")}) {
            // Killed if it waits: a prompt refusal takes far less.
            const auto run = tool.run(input, std::chrono::seconds(20));
            // The message is streamed on failure to say what the timeout means.
            EXPECT_FALSE(run.timedOut) << "the tool waited on the state file";
            EXPECT_EQ(run.exitCode, 64);
            EXPECT_EQ(run.output, refusalLine());
            // Standard error must name the state file and the reason, as for the folder case.
            EXPECT_EQ(run.errors, testing::stateFileRefusalErrors(tool));
        }
        // Only the planted file remains; the lock, if taken, is filtered out by dataEntries.
        EXPECT_EQ(dataEntries(tool), std::vector<std::string>{"state.json"});
    }
}

// The refusal line is the one for input the tool cannot read, so standard
// error says that the state file is at fault, and why: the file's path and
// the store's own reason. Before, it said nothing, and an agent would blame
// its own, valid, command.
TEST(MalformedStateTests, AStateFileThatCannotBeUsedIsNamedOnStandardErrorWithTheReason) {
    // A kind of unusable state file and the reason the store must give for it.
    struct Case {
        const char* name;
        // Builds the unusable file at the given path.
        std::function<void(const fs::path&)> make;
        std::string reason; // the end of what standard error says
    };
    // Each reason begins with the closing quote of the path, so it matches only at the very end of
    // the message.
    const Case cases[] = {
        {"a named pipe",
         [](const fs::path& file) { testing::makeOddFile(testing::OddFileKind::fifo, file); },
         "\": It is a named pipe (FIFO), not a regular file\n"},
        {"a folder", [](const fs::path& file) { fs::create_directories(file); },
         "\": Is a directory\n"},
        {"a link to /dev/null",
         [](const fs::path& file) {
             // The link is created inside the data folder, which must exist first.
             fs::create_directories(file.parent_path());
             // A symbolic link; the reason expected for it shows that the store looks at the
             // target, a device, and not at the link.
             fs::create_symlink("/dev/null", file);
         },
         "\": It is a device, not a regular file\n"},
        {"a sparse file beyond the limit",
         [](const fs::path& file) { testing::makeSparseFile(file, maximumReadableFileBytes + 1); },
         "\": The file is larger than 512 MiB\n"},
        {"truncated JSON",
         [](const fs::path& file) {
             // Drops the last byte, so the file is readable but its JSON is not; its reason of ""
             // means only the prefix is checked, since every string ends with "".
             testing::writeTextFile(file, baseDocument.substr(0, baseDocument.size() - 1));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentToolHarness tool;
        c.make(tool.stateFile());
        // The fixed start of every message: the tool's name, the state file's path in quotes, and
        // the store's lead-in, with the case's reason after it.
        const std::string prefix = "kestrelanectl: the command was not run because the state file "
                                   "\"" +
                                   tool.stateFile().string() +
                                   "\" cannot be used: Kestrelane data could not be read: ";
        // The harness's expected message for this file, used for every run below.
        const std::string expected = testing::stateFileRefusalErrors(tool);
        // ASSERT stops the whole test, not only this case, if the harness's expected message lacks
        // the prefix.
        ASSERT_TRUE(expected.starts_with(prefix)) << expected;
        // The same check for the reason, so the runs below compare against a message proven to
        // name both the file and the cause.
        ASSERT_TRUE(expected.ends_with(c.reason)) << expected;
        // A read and a well-formed start at revision 7, which passes the envelope checks and so
        // must open the file.
        for (const auto& input :
             {envelope("tasks.list"),
              envelope("tasks.start", 7,
                       R"({"task_id":"00000000-0000-0000-0000-000000000000"})")}) {
            // Limited to 20 seconds, so a tool blocked on the pipe is killed.
            const auto run = tool.run(input, std::chrono::seconds(20));
            EXPECT_FALSE(run.timedOut);
            // The refusal status, for every kind of file and both commands.
            EXPECT_EQ(run.exitCode, 64);
            EXPECT_EQ(run.output, refusalLine());
            // Standard error must equal the checked message exactly, with nothing before or after
            // it.
            EXPECT_EQ(run.errors, expected);
        }
    }
}

} // namespace
} // namespace kestrelane
