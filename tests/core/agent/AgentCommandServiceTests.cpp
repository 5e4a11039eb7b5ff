/*
 * Checks the order in which the agent command service refuses an envelope, and the exact text of
 * each answer. Refusals that need no stored data come first, in a fixed order: version, command
 * name, approval authority and user approval, payload, and the expected revision. Stale revisions
 * and store failures come after these. Each test builds an AgentServiceFixture, optionally seeds a
 * state at a known revision, and sends JSON through run (compact text back) or execute (a response
 * envelope back). It then checks that the seeded state is unchanged or that no state file
 * appeared. The string helpers reproduce the service's compact output, keys in sorted order, so
 * answers are compared as whole strings.
 */
#include "tests/core/agent/AgentServiceFixture.h"
#include "tests/testing/Failure.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelane::testing {
namespace {

// Any rest text is spliced in verbatim after the command name, so a non-empty rest must begin with
// a comma; envelope("tasks.list", R"(,"expectedRevision":2)") gives
// {"version":1,"command":"tasks.list","expectedRevision":2}.
std::string envelope(std::string_view command, std::string_view rest = "") {
    return R"({"version":1,"command":")" + std::string(command) + "\"" + std::string(rest) + "}";
}

// A refusal carries neither revision nor result, and its keys appear as error, ok, version, the
// sorted order the service writes, so the expected text matches byte for byte.
std::string refusal(std::string_view code, std::string_view message) {
    return R"({"error":{"code":")" + std::string(code) + R"(","message":")" + std::string(message) +
           R"("},"ok":false,"version":1})";
}

// The service's answer for a store failure that gives no reason of its own.
constexpr std::string_view operationFailed =
    R"({"error":{"code":"operation_failed","message":"The command could not be completed."},"ok":false,"version":1})";

// Versions 2, 0 and -1 are all refused with unsupported_version, even next to an unknown command
// or a valid create, so the version is judged before anything else.
TEST(AgentCommandServiceTests, TheVersionIsCheckedBeforeAnythingElse) {
    AgentServiceFixture fixture;
    const char* inputs[] = {
        R"({"version":2,"command":"tasks.list"})",
        R"({"version":0,"command":"no.such.command"})",
        R"({"version":-1,"command":"tasks.create","payload":{"title":"Write"}})",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_EQ(fixture.run(input),
                  refusal("unsupported_version", "Only command version 1 is supported."));
    }
    // No state file exists afterwards, so none of these refusals wrote any state.
    EXPECT_FALSE(std::filesystem::exists(fixture.stateFile));
}

TEST(AgentCommandServiceTests, UnknownCommandsAreEchoedExactlyAsSent) {
    AgentServiceFixture fixture;
    // Names differ from known commands by case, by spaces, by being a prefix, by being empty or
    // unknown, or by JSON escape sequences; all must be unknown, since matching is exact.
    const char* names[] = {"Tasks.list", "tasks.list ",  " tasks.list",          "tasks",
                           "",           "tasks.delete", "proposals.approve\\n", "t\\u00e2ches"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // An expected revision is included so a missing revision cannot be the reason given
        // instead of unknown_command.
        const AgentResponseEnvelope response =
            fixture.execute(envelope(name, R"(,"expectedRevision":0)"));
        // The echo is the name as JSON decodes it, so for the escaped names the expected message
        // holds the decoded characters, not the backslash sequences written here.
        const std::string sent = AgentCommandEnvelope::parse(envelope(name)).command;
        // Revision and result stay unset: the unknown command is answered without the stored
        // state.
        EXPECT_EQ(response, (AgentResponseEnvelope{
                                1, false, std::nullopt, std::nullopt,
                                AgentCommandError{"unknown_command", "Unknown command: " + sent}}));
    }
    EXPECT_FALSE(std::filesystem::exists(fixture.stateFile));
}

TEST(AgentCommandServiceTests, ApprovalNeedsATrustedServiceAndTheUsersApproval) {
    // Each approval command has one message, used both when the service is untrusted and when the
    // envelope lacks userApproval true.
    const std::string approve = refusal(
        "user_approval_required", "Approve this recommendation in Wrenmoor before applying it.");
    const std::string dismiss =
        refusal("user_approval_required", "Dismiss this recommendation in Wrenmoor.");
    const std::string id = R"("proposal_id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501")";
    struct Case {
        ApprovalAuthority authority;
        std::string input;
        std::string response;
    };
    // Each case is one step further through the checks: the untrusted cases fail at authority
    // whatever the envelope holds, and the last case has a valid proposal id and so reaches the
    // missing revision.
    const Case cases[] = {
        // An untrusted service refuses whatever the envelope claims, before reading it.
        {ApprovalAuthority::untrustedAgent,
         envelope("proposals.approve", R"(,"userApproval":true)"), approve},
        {ApprovalAuthority::untrustedAgent,
         envelope("proposals.approve",
                  R"(,"userApproval":true,"expectedRevision":0,"payload":{)" + id + "}"),
         approve},
        {ApprovalAuthority::untrustedAgent,
         envelope("proposals.dismiss", R"(,"userApproval":true)"), dismiss},
        {ApprovalAuthority::untrustedAgent, envelope("proposals.dismiss"), dismiss},
        // A trusted service still needs the user's approval in the envelope.
        {ApprovalAuthority::trustedUserInterface, envelope("proposals.approve"), approve},
        {ApprovalAuthority::trustedUserInterface,
         envelope("proposals.dismiss", R"(,"userApproval":false)"), dismiss},
        // Then the arguments are read, the proposal first.
        {ApprovalAuthority::trustedUserInterface,
         envelope("proposals.approve", R"(,"userApproval":true,"payload":{"proposal_id":"P-1"})"),
         refusal("invalid_payload", "Invalid proposal_id.")},
        {ApprovalAuthority::trustedUserInterface,
         envelope("proposals.dismiss", R"(,"userApproval":true)"),
         refusal("invalid_payload", "Invalid proposal_id.")},
        {ApprovalAuthority::trustedUserInterface,
         envelope("proposals.dismiss", R"(,"userApproval":true,"payload":{)" + id + "}"),
         refusal("expected_revision_required", "Mutating commands require expected_revision.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The authority comes from the fixture the service is built with, never from the envelope,
        // so each case needs its own fixture.
        AgentServiceFixture fixture(c.authority);
        EXPECT_EQ(fixture.run(c.input), c.response);
        EXPECT_FALSE(std::filesystem::exists(fixture.stateFile));
    }
}

// Every mutating command but tasks.start is refused for a missing expectedRevision before its
// payload is read: a create with a good title and an update whose task_id is the number 5 get the
// same answer.
TEST(AgentCommandServiceTests, ChangingCommandsRequireTheExpectedRevisionFirst) {
    const std::string required =
        refusal("expected_revision_required", "Mutating commands require expected_revision.");
    const std::string id = R"("task_id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501")";
    struct Case {
        std::string input;
        std::string response;
    };
    const Case cases[] = {
        {envelope("tasks.create"), required},
        {envelope("tasks.create", R"(,"payload":{"title":"Write"})"), required},
        {envelope("tasks.update"), required},
        {envelope("tasks.update", R"(,"payload":{"task_id":5})"), required},
        {envelope("tasks.pause"), required},
        {envelope("tasks.resume"), required},
        {envelope("tasks.skip"), required},
        {envelope("tasks.complete"), required},
        {envelope("proposals.generate"), required},
        // "tasks.start" reads its task first.
        {envelope("tasks.start"), refusal("invalid_payload", "Invalid task_id.")},
        {envelope("tasks.start", R"(,"payload":{)" + id + "}"), required},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        AgentServiceFixture fixture;
        // Seeding revision 3 lets the check below show that the state, revision included, is
        // untouched by each refusal.
        fixture.seed(stateWith(3));
        EXPECT_EQ(fixture.run(c.input), c.response);
        EXPECT_EQ(fixture.stored(), stateWith(3));
    }
}

// What a program answers before it opens the state file is exactly what the
// service answers, first problem first; a command that needs the data to
// answer gets no such refusal.
TEST(AgentCommandServiceTests, RefusalsBeforeReadingAreTheServicesOwnAnswers) {
    const std::string task = R"("task_id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501")";
    const std::string proposal = R"("proposal_id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501")";
    struct Case {
        ApprovalAuthority authority;
        std::string input;
        bool refused;
    };
    const auto untrusted = ApprovalAuthority::untrustedAgent;
    const auto trusted = ApprovalAuthority::trustedUserInterface;
    // Refused cases need no data: a bad version or name, an invalid title or estimate, a
    // non-string task_id, a missing task or revision, approval. The others need the snapshot: the
    // create at revision 9 is stale only against the seeded 3, and a valid task id must be looked
    // up.
    const Case cases[] = {
        {untrusted, R"({"version":3,"command":"nonsense"})", true},
        {untrusted, envelope("nonsense"), true},
        {untrusted, envelope("tasks.create", R"(,"payload":{"title":" "})"), true},
        {untrusted, envelope("tasks.create", R"(,"expectedRevision":3,"payload":{"title":5})"),
         true},
        {untrusted,
         envelope("tasks.create",
                  R"(,"expectedRevision":3,"payload":{"title":"A","estimated_minutes":-1})"),
         true},
        {untrusted, envelope("tasks.create", R"(,"expectedRevision":3,"payload":{"title":" "})"),
         true},
        {untrusted, envelope("tasks.create", R"(,"expectedRevision":9,"payload":{"title":"A"})"),
         false},
        {untrusted, envelope("tasks.update", R"(,"expectedRevision":3,"payload":{"task_id":5})"),
         true},
        {untrusted, envelope("tasks.update", R"(,"expectedRevision":3,"payload":{)" + task + "}"),
         false},
        {untrusted, envelope("tasks.start"), true},
        {untrusted, envelope("tasks.start", R"(,"expectedRevision":3,"payload":{)" + task + "}"),
         false},
        {untrusted, envelope("tasks.complete"), true},
        {untrusted, envelope("tasks.complete", R"(,"expectedRevision":3)"), false},
        {untrusted, envelope("proposals.approve", R"(,"userApproval":true)"), true},
        {trusted, envelope("proposals.approve", R"(,"userApproval":true)"), true},
        {trusted,
         envelope("proposals.dismiss",
                  R"(,"userApproval":true,"expectedRevision":3,"payload":{)" + proposal + "}"),
         false},
        {untrusted, envelope("tasks.list"), false},
        {untrusted, envelope("review.get", R"(,"payload":{"title":5})"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        AgentServiceFixture fixture(c.authority);
        fixture.seed(stateWith(3));
        // refusalBeforeReading is static and takes the parsed envelope, the authority and the
        // clock, so a program can call it before opening the state file; whenever it refuses, its
        // answer must equal what the full service answers for the same input.
        const auto refusal = AgentCommandService::refusalBeforeReading(
            AgentCommandEnvelope::parse(c.input), c.authority, testNow);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, fixture.execute(c.input));
        }
    }
}

// tasks.list and proposals.list answer with the stored revision 5 whether the sent revision is
// absent, older (2) or newer (99), and leave the state unchanged.
TEST(AgentCommandServiceTests, ReadOnlyCommandsIgnoreTheExpectedRevision) {
    AgentServiceFixture fixture;
    fixture.seed(stateWith(5));
    for (const char* command : {"tasks.list", "proposals.list"}) {
        for (const char* revision : {"", R"(,"expectedRevision":2)", R"(,"expectedRevision":99)"}) {
            SCOPED_TRACE(std::string(command) + revision);
            EXPECT_EQ(fixture.run(envelope(command, revision)),
                      R"({"ok":true,"result":[],"revision":5,"version":1})");
        }
    }
    EXPECT_EQ(fixture.stored(), stateWith(5));
}

// onlyReads is an exact, case-sensitive lookup: the three read commands are true, and every
// mutating command, a wrong case, a trailing space, the empty name and an unknown name are false.
TEST(AgentCommandServiceTests, TheTableSaysWhichCommandsOnlyRead) {
    for (const char* command : {"tasks.list", "review.get", "proposals.list"}) {
        EXPECT_TRUE(AgentCommandService::onlyReads(command)) << command;
    }
    for (const char* command :
         {"tasks.create", "tasks.update", "tasks.start", "tasks.pause", "tasks.resume",
          "tasks.skip", "tasks.complete", "proposals.generate", "proposals.approve",
          "proposals.dismiss", "tasks.List", "tasks.list ", "", "nothing"}) {
        EXPECT_FALSE(AgentCommandService::onlyReads(command)) << command;
    }
}

TEST(AgentCommandServiceTests, ARevisionConflictCarriesTheStoredRevision) {
    AgentServiceFixture fixture;
    FocusTask task = storedTask("Write");
    fixture.seed(stateWith(6, {task}));
    // Seeded revision 6 and sent revision 4 give result "Expected 4, current 6." with revision 6,
    // so the agent learns the revision to refresh from.
    const std::string conflict =
        R"({"error":{"code":"revision_conflict","message":"Refresh and retry."},"ok":false,"result":"Expected 4, current 6.","revision":6,"version":1})";
    // All four inputs give the same conflict: the revision is compared before the task is looked
    // up and before the changes are read.
    const std::string inputs[] = {
        envelope("tasks.create", R"(,"expectedRevision":4,"payload":{"title":"Read"})"),
        envelope("tasks.update",
                 R"(,"expectedRevision":4,"payload":{"task_id":")" + task.id.text() + R"("})"),
        // The stale revision is found before the unknown task.
        envelope(
            "tasks.update",
            R"(,"expectedRevision":4,"payload":{"task_id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501"})"),
        // ... and before the estimate that only the change reads.
        envelope("tasks.update", R"(,"expectedRevision":4,"payload":{"task_id":")" +
                                     task.id.text() + R"(","estimated_minutes":null})"),
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_EQ(fixture.run(input), conflict);
    }
    EXPECT_EQ(fixture.stored(), stateWith(6, {task}));
}

TEST(AgentCommandServiceTests, FailuresOfTheStoreAreOperationFailed) {
    {
        // The revision cannot be raised any further.
        AgentServiceFixture fixture;
        // The sent revision equals the stored INT64_MAX, so the revision check passes and the
        // failure comes only from raising it by one.
        fixture.seed(stateWith(INT64_MAX));
        EXPECT_EQ(fixture.run(envelope("tasks.create", R"(,"expectedRevision":9223372036854775807,)"
                                                       R"("payload":{"title":"Write"})")),
                  operationFailed);
        // Nothing is saved when the raise fails; the stored revision stays INT64_MAX.
        EXPECT_EQ(fixture.stored(), stateWith(INT64_MAX));
    }
    {
        // A state file that another program broke after the store was opened:
        // the store's own refusal says why, so the agent does not blame its
        // command. (Before, it read "The command could not be completed.")
        AgentServiceFixture fixture;
        // The file is broken after the fixture has built its service.
        writeTextFile(fixture.stateFile, "{ not json");
        // Loading the broken file directly yields the store's own message, which the service must
        // pass on unchanged as the error message.
        const std::string reason = failure([&] { LocalStore(fixture.stateFile).load(); });
        ASSERT_TRUE(reason.starts_with("Kestrelane data could not be read: ")) << reason;
        for (const std::string& input :
             {envelope("tasks.create", R"(,"expectedRevision":0,"payload":{"title":"Write"})"),
              envelope("tasks.update", R"(,"expectedRevision":0,"payload":{"task_id":")" +
                                           storedTask("x").id.text() + R"("})")}) {
            SCOPED_TRACE(input);
            const AgentResponseEnvelope answer = fixture.execute(input);
            ASSERT_TRUE(answer.error);
            EXPECT_EQ(answer.error->code, "operation_failed");
            EXPECT_EQ(answer.error->message, reason);
            // No revision is given, since the state behind it could not be read.
            EXPECT_EQ(answer.revision, std::nullopt);
        }
        // The broken file is left exactly as written; the failed commands saved nothing over it.
        EXPECT_EQ(readTextFile(fixture.stateFile), "{ not json");
    }
}

} // namespace
} // namespace kestrelane::testing
