/*
 * Drives the agent command service through its review and proposal commands, and checks both the
 * bytes an agent reads and the document left in the state file. Each test builds a fresh fixture
 * and seeds a state whose tasks and proposals carry ids made by idEnding, so the expected JSON can
 * name them. It then sends an envelope built as text and compares the response and the stored
 * state. The review tests take the week from the fixture's calendar and the injected time. The
 * proposal tests cover generating, listing, approving and dismissing, and every refusal must leave
 * the stored document unchanged.
 */
#include "core/agent/AgentResponses.h"
#include "tests/core/agent/AgentServiceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrelane::testing {
namespace {

// A fixed identifier ending in `suffix`, so that expected texts can name it.
Uuid idEnding(std::string_view suffix) {
    // The suffix overwrites the last suffix.size() characters of this template, so idEnding("01")
    // differs from it only in its final two characters. The suffix must keep the text a parseable
    // identifier, because the result of parse is dereferenced without a check.
    std::string text = "00000000-0000-4000-8000-000000000000";
    text.replace(text.size() - suffix.size(), suffix.size(), suffix);
    return *Uuid::parse(text);
}

// Builds a task dated `day` and titled after its suffix, with an id taken from idEnding, so the
// same suffix always gives the same id. The estimate stays absent unless one is given.
FocusTask plannedTask(std::string_view idSuffix, LocalDay day,
                      std::optional<std::int64_t> estimate = std::nullopt,
                      TaskStatus status = TaskStatus::pending) {
    FocusTask task = storedTask("Task " + std::string(idSuffix), status);
    // The id that storedTask produced is replaced, so tests can compare against ids they spell
    // out.
    task.id = idEnding(idSuffix);
    task.plannedDay = day;
    task.estimatedMinutes = estimate;
    return task;
}

// Builds a reschedule proposal with a fixed reason and creation time. Either day may be absent,
// and the list test shows an absent day as a key left out of the JSON.
PlanningProposal proposal(std::string_view idSuffix, const Uuid& taskID,
                          std::optional<LocalDay> from, std::optional<LocalDay> to,
                          ProposalStatus status = ProposalStatus::pending) {
    return {.id = idEnding(idSuffix),
            .kind = ProposalKind::reschedule,
            .taskID = taskID,
            .reason = "Because",
            .originalPlannedDay = from,
            .suggestedPlannedDay = to,
            .status = status,
            .createdAt = testNow};
}

// `rest` is pasted between the closing quote of the command and the final brace, so it must be
// empty or begin with a comma followed by further members.
std::string envelope(std::string_view command, std::string_view rest = "") {
    return R"({"version":1,"command":")" + std::string(command) + "\"" + std::string(rest) + "}";
}

// The expected encoding of a refusal: keys in alphabetical order and no revision. The
// revision_conflict answers differ, since they carry the current revision and a result text.
std::string refusal(std::string_view code, std::string_view message) {
    return R"({"error":{"code":")" + std::string(code) + R"(","message":")" + std::string(message) +
           R"("},"ok":false,"version":1})";
}

// The single answer an agent gets for a proposal decision that passes the approval and revision
// checks but still cannot be applied.
const std::string operationFailed =
    refusal("operation_failed", "The command could not be completed.");

// Looks up `key` in an object result. If the result or the key is missing, it records a non-fatal
// failure and returns a default value, so the caller's EXPECT_EQ still runs and reports the
// mismatch.
const JSONValue& member(const AgentResponseEnvelope& response, std::string_view key) {
    // Static, so the returned reference stays valid after the function returns.
    static const JSONValue missing;
    if (!response.result || !response.result->object()) {
        ADD_FAILURE() << "no object result";
        return missing;
    }
    const auto it = response.result->object()->find(key);
    if (it == response.result->object()->end()) {
        ADD_FAILURE() << "no key " << key;
        return missing;
    }
    return it->second;
}

// A day written the way the encoder writes one, as an object with year, month and day, for
// comparing members of a decoded response.
JSONValue dayValue(std::int64_t year, std::int64_t month, std::int64_t day) {
    return JSONValue(JSONValue::Object{{"year", year}, {"month", month}, {"day", day}});
}

// Monday 2 March 2026 lies in the week of testNow in a calendar whose weeks start
// on Monday; 1 March (a Sunday) belongs to the week before, 8 March to this one.
PersistedState reviewedWeek() {
    // A is open in the week and B is completed in it with high priority. C is open on the week's
    // last day. D was skipped once but is dated the day before the week, so with Monday weeks it
    // counts nowhere.
    const FocusTask open = plannedTask("A", {2026, 3, 2}, 30);
    FocusTask done = plannedTask("B", {2026, 3, 3}, 60, TaskStatus::completed);
    done.priority = TaskPriority::high;
    done.completedAt = testNow.advanced(3600);
    done.accumulatedFocusSeconds = 1830;
    const FocusTask sunday = plannedTask("C", {2026, 3, 8}, 45);
    FocusTask before = plannedTask("D", {2026, 3, 1}, 20);
    before.skipCount = 1;
    // Revision 4 is the revision every review answer reports, since review.get leaves it
    // unchanged.
    return stateWith(4, {open, done, sunday, before});
}

TEST(AgentReviewCommandsTests, ReviewAnswersTheWeekOfNowWithItsMapsAsFlatArrays) {
    AgentServiceFixture fixture;
    fixture.seed(reviewedWeek());
    const std::string A = idEnding("A").text(), B = idEnding("B").text(), C = idEnding("C").text();
    // Traced for 2–8 March. A, B and C are planned, giving 3 tasks and 30+60+45=135 planned
    // minutes. Only B is done, so completionRate is 1/3 and actualMinutes shows B's 1830 seconds
    // as 30. A and C are carried over. dailyWorkload lists only open tasks' estimates, so B's 60
    // minutes on 3 March are absent. D's skip is outside the week, so skippedTaskIDs is empty.
    const std::string expected =
        R"({"ok":true,"result":{"actualMinutes":30,"carryoverTaskIDs":[")" + A + R"(",")" + C +
        R"("],"completedByPriority":["high",1],"completedTaskCount":1,"completedTaskIDs":[")" + B +
        R"("],"completionRate":0.3333333333333333,)"
        R"("dailyWorkload":[{"day":2,"month":3,"year":2026},30,{"day":8,"month":3,"year":2026},45],)"
        R"("plannedMinutes":135,"plannedTaskCount":3,"skippedTaskIDs":[],)"
        R"("weekEnd":{"day":8,"month":3,"year":2026},"weekStart":{"day":2,"month":3,"year":2026}},)"
        R"("revision":4,"version":1})";
    // Read-only: whatever expected revision comes along is ignored.
    for (const char* revision : {"", R"(,"expectedRevision":1)", R"(,"expectedRevision":99)"}) {
        SCOPED_TRACE(revision);
        EXPECT_EQ(fixture.run(envelope("review.get", revision)), expected);
    }
    // After all three calls the stored document, revision included, must still equal the seed.
    EXPECT_EQ(fixture.stored(), reviewedWeek());
}

TEST(AgentReviewCommandsTests, ReviewWeeksFollowTheServicesCalendarAndNow) {
    struct Case {
        std::string name;
        int firstWeekday;
        Instant now;
        JSONValue weekStart;
        JSONValue weekEnd;
        JSONValue skipped;
        JSONValue workload;
        JSONValue completedByPriority;
    };
    // With Sunday weeks the week is 1–7 March. D now falls inside, so its skip is reported and its
    // 20 minutes lead the workload, while C on 8 March drops out. Seven days later, in 9–15 March,
    // no task is planned, and every list comes back as an empty array rather than being absent.
    const Case cases[] = {
        {"weeks from Sunday", Calendar::sunday, testNow, dayValue(2026, 3, 1), dayValue(2026, 3, 7),
         JSONValue::Array{idEnding("D").text()},
         JSONValue::Array{dayValue(2026, 3, 1), 20, dayValue(2026, 3, 2), 30},
         JSONValue::Array{"high", 1}},
        {"a week without work", Calendar::monday, testNow.advanced(7 * 86400), dayValue(2026, 3, 9),
         dayValue(2026, 3, 15), JSONValue::Array{}, JSONValue::Array{}, JSONValue::Array{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calendar fixes the time zone and the first weekday. The fixture passes it to both
        // the session engine and the service.
        AgentServiceFixture fixture({}, Calendar::fixed("Europe/Berlin", c.firstWeekday));
        fixture.seed(reviewedWeek());
        // The instant passed to execute moves the service's notion of now without touching the
        // seed.
        const AgentResponseEnvelope response = fixture.execute(envelope("review.get"), c.now);
        EXPECT_TRUE(response.ok);
        EXPECT_EQ(response.revision, 4);
        EXPECT_EQ(member(response, "weekStart"), c.weekStart);
        EXPECT_EQ(member(response, "weekEnd"), c.weekEnd);
        EXPECT_EQ(member(response, "skippedTaskIDs"), c.skipped);
        EXPECT_EQ(member(response, "dailyWorkload"), c.workload);
        EXPECT_EQ(member(response, "completedByPriority"), c.completedByPriority);
    }
}

TEST(AgentReviewCommandsTests, GenerateReplacesThePendingProposalsWithTheNewOnes) {
    // 90 minutes on Wednesday; a task skipped twice on Tuesday, without estimate.
    const FocusTask heavy = plannedTask("E", {2026, 3, 4}, 90);
    // A lambda, so each case can seed F with its own skip count while every copy keeps the same
    // id.
    const auto skipped = [](std::int64_t count) {
        FocusTask task = plannedTask("F", {2026, 3, 3});
        task.skipCount = count;
        return task;
    };
    // Both old proposals target the heavy task. Only their statuses differ, and the status decides
    // whether generation keeps a proposal.
    const PlanningProposal oldPending = proposal("01", heavy.id, {{2026, 3, 4}}, {{2026, 3, 6}});
    const PlanningProposal handled =
        proposal("02", heavy.id, {{2026, 3, 2}}, {{2026, 3, 4}}, ProposalStatus::approved);

    struct Expected {
        ProposalKind kind;
        Uuid taskID;
        std::optional<LocalDay> from;
        LocalDay to;
    };
    struct Case {
        std::string name;
        std::int64_t capacity;
        std::int64_t skipCount;
        std::vector<Expected> proposals;
    };
    // 90 planned minutes against a capacity of 60 yield a reduceLoad moving E from 4 to 5 March,
    // but 90 against 90 do not, so a day must exceed its capacity. A skip count of 2 yields a
    // reschedule of F from 3 to 4 March, while a count of 1 does not. In both proposals the
    // suggested day is the day after the original.
    const Case cases[] = {
        {"an overloaded day and a repeatedly skipped task",
         60,
         2,
         {{ProposalKind::reduceLoad, heavy.id, LocalDay{2026, 3, 4}, {2026, 3, 5}},
          {ProposalKind::reschedule, skipped(2).id, LocalDay{2026, 3, 3}, {2026, 3, 4}}}},
        {"a day exactly at capacity",
         90,
         2,
         {{ProposalKind::reschedule, skipped(2).id, LocalDay{2026, 3, 3}, {2026, 3, 4}}}},
        {"nothing to propose", 480, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentServiceFixture fixture;
        // Seeded at revision 5, so the request's expectedRevision matches.
        PersistedState seeded = stateWith(5, {heavy, skipped(c.skipCount)});
        seeded.preferences.dailyCapacityMinutes = c.capacity;
        seeded.proposals = {oldPending, handled};
        fixture.seed(seeded);

        const AgentResponseEnvelope response =
            fixture.execute(envelope("proposals.generate", R"(,"expectedRevision":5)"));

        const PersistedState state = fixture.stored();
        // The revision advances to 6 and exactly one audit event is written in every case,
        // including the one with nothing to propose.
        EXPECT_EQ(state.revision, 6);
        EXPECT_EQ(state.tasks, seeded.tasks);
        ASSERT_EQ(state.auditEvents.size(), 1u);
        EXPECT_EQ(state.auditEvents[0].source, MutationSource::agent);
        EXPECT_EQ(state.auditEvents[0].action, "proposals.generate");
        // The generation event carries no task id.
        EXPECT_EQ(state.auditEvents[0].taskID, std::nullopt);
        EXPECT_EQ(state.auditEvents[0].timestamp, testNow);

        // The handled proposal stays; the old pending one gives way to the new.
        ASSERT_EQ(state.proposals.size(), 1 + c.proposals.size());
        // The kept proposal stays first, and the generated ones follow in the order given in the
        // case.
        EXPECT_EQ(state.proposals[0], handled);
        const std::vector<PlanningProposal> generated(state.proposals.begin() + 1,
                                                      state.proposals.end());
        for (std::size_t i = 0; i < c.proposals.size(); ++i) {
            EXPECT_EQ(generated[i].kind, c.proposals[i].kind);
            EXPECT_EQ(generated[i].taskID, c.proposals[i].taskID);
            EXPECT_EQ(generated[i].originalPlannedDay, c.proposals[i].from);
            EXPECT_EQ(generated[i].suggestedPlannedDay, c.proposals[i].to);
            EXPECT_EQ(generated[i].status, ProposalStatus::pending);
            EXPECT_EQ(generated[i].createdAt, testNow);
        }
        // The response carries the new revision and the generated proposals exactly as stored,
        // without the kept one.
        EXPECT_EQ(response, agent::success(6, agent::jsonValue(generated)));
    }
}

TEST(AgentReviewCommandsTests, GenerateWithAStaleRevisionSavesNothing) {
    AgentServiceFixture fixture;
    FocusTask skipped = plannedTask("F", {2026, 3, 3});
    skipped.skipCount = 3;
    PersistedState seeded = stateWith(5, {skipped});
    // A pending proposal is seeded so the test can see it survive: the stale revision (3 against
    // 5) must be refused before any proposal is replaced.
    seeded.proposals = {proposal("01", skipped.id, {{2026, 3, 3}}, {{2026, 3, 9}})};
    fixture.seed(seeded);
    // The conflict answer includes the current revision and a result text naming both revisions.
    EXPECT_EQ(
        fixture.run(envelope("proposals.generate", R"(,"expectedRevision":3)")),
        R"({"error":{"code":"revision_conflict","message":"Refresh and retry."},"ok":false,"result":"Expected 3, current 5.","revision":5,"version":1})");
    EXPECT_EQ(fixture.stored(), seeded);
}

TEST(AgentReviewCommandsTests, ListAnswersEveryStoredProposalInStoredOrder) {
    AgentServiceFixture fixture;
    const Uuid task = idEnding("A");
    PersistedState seeded = stateWith(7);
    // Mixed statuses, one proposal without an original day and one without a suggested day.
    seeded.proposals = {
        proposal("01", task, std::nullopt, {{2026, 3, 3}}, ProposalStatus::approved),
        proposal("02", task, {{2026, 3, 3}}, {{2026, 3, 4}}, ProposalStatus::dismissed),
        proposal("03", task, {{2026, 3, 4}}, std::nullopt),
    };
    fixture.seed(seeded);
    const std::string common = R"({"createdAt":"2026-03-02T09:30:00Z","id":")";
    const std::string kindAndTask = R"(","kind":"reschedule",)";
    // The expected bytes show the encoding: keys in alphabetical order, proposals in stored order,
    // absent days omitted, and the fixed creation time as UTC text.
    EXPECT_EQ(fixture.run(envelope("proposals.list")),
              R"({"ok":true,"result":[)" + common + idEnding("01").text() + kindAndTask +
                  R"("reason":"Because","status":"approved",)"
                  R"("suggestedPlannedDay":{"day":3,"month":3,"year":2026},"taskID":")" +
                  task.text() + R"("},)" + common + idEnding("02").text() + kindAndTask +
                  R"("originalPlannedDay":{"day":3,"month":3,"year":2026},"reason":"Because",)"
                  R"("status":"dismissed","suggestedPlannedDay":{"day":4,"month":3,"year":2026},)"
                  R"("taskID":")" +
                  task.text() + R"("},)" + common + idEnding("03").text() + kindAndTask +
                  R"("originalPlannedDay":{"day":4,"month":3,"year":2026},"reason":"Because",)"
                  R"("status":"pending","taskID":")" +
                  task.text() + R"("}],"revision":7,"version":1})");
}

// A task on Wednesday with one pending proposal to move it to Thursday, one
// already handled, and two that no longer fit the stored tasks.
PersistedState proposalsToDecide() {
    const FocusTask task = plannedTask("A", {2026, 3, 4}, 30);
    PersistedState state = stateWith(5, {task});
    // 01 is the only proposal that can apply. 02 is already dismissed. 03 claims an original day
    // that is not the task's stored day. 04 names a task id that no stored task has.
    state.proposals = {
        proposal("01", task.id, {{2026, 3, 4}}, {{2026, 3, 5}}),
        proposal("02", task.id, {{2026, 3, 4}}, {{2026, 3, 6}}, ProposalStatus::dismissed),
        proposal("03", task.id, {{2026, 3, 2}}, {{2026, 3, 5}}),
        proposal("04", idEnding("B"), {{2026, 3, 4}}, {{2026, 3, 5}}),
    };
    return state;
}

// `approval` is pasted as raw JSON, so "false" sends a boolean false. The default revision of 5
// matches proposalsToDecide.
std::string decide(std::string_view command, std::string_view proposalSuffix,
                   std::int64_t revision = 5, std::string_view approval = "true") {
    return envelope(command, R"(,"userApproval":)" + std::string(approval) +
                                 R"(,"expectedRevision":)" + std::to_string(revision) +
                                 R"(,"payload":{"proposal_id":")" +
                                 idEnding(proposalSuffix).text() + R"("})");
}

TEST(AgentReviewCommandsTests, ATrustedServiceWithTheUsersApprovalAppliesAProposal) {
    struct Case {
        std::string command;
        ProposalStatus status;
        LocalDay taskDay;
        Instant taskUpdatedAt;
        std::string action;
    };
    const FocusTask original = proposalsToDecide().tasks[0];
    // Approving moves the task to the suggested day and sets updatedAt to now. Dismissing leaves
    // the task as it was, updatedAt included.
    const Case cases[] = {
        {"proposals.approve", ProposalStatus::approved, {2026, 3, 5}, testNow, "proposal.approve"},
        {"proposals.dismiss",
         ProposalStatus::dismissed,
         {2026, 3, 4},
         original.updatedAt,
         "proposal.dismiss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Only the trusted user-interface authority can reach the decision itself.
        AgentServiceFixture fixture(ApprovalAuthority::trustedUserInterface);
        fixture.seed(proposalsToDecide());
        EXPECT_EQ(fixture.run(decide(c.command, "01")), R"({"ok":true,"revision":6,"version":1})");

        // The expected state is the seed with only the revision, the first proposal's status, and
        // the task's day and update time changed.
        PersistedState expected = proposalsToDecide();
        expected.revision = 6;
        expected.proposals[0].status = c.status;
        expected.tasks[0].plannedDay = c.taskDay;
        expected.tasks[0].updatedAt = c.taskUpdatedAt;
        PersistedState state = fixture.stored();
        ASSERT_EQ(state.auditEvents.size(), 1u);
        // Decisions are audited as the user's, not the agent's, even though they arrive as
        // commands.
        EXPECT_EQ(state.auditEvents[0].source, MutationSource::user);
        EXPECT_EQ(state.auditEvents[0].action, c.action);
        EXPECT_EQ(state.auditEvents[0].timestamp, testNow);
        // The audit events are cleared once checked, so the whole-state comparison below ignores
        // them.
        state.auditEvents.clear();
        EXPECT_EQ(state, expected);
    }
}

TEST(AgentReviewCommandsTests, ProposalDecisionsThatCannotApplyChangeNothing) {
    struct Case {
        ApprovalAuthority authority;
        std::string input;
        std::string response;
    };
    const ApprovalAuthority trusted = ApprovalAuthority::trustedUserInterface;
    const ApprovalAuthority untrusted = ApprovalAuthority::untrustedAgent;
    // Approval depends on both the caller's authority and the userApproval flag. An untrusted
    // agent is refused even with true, and a trusted caller is refused when it sends false.
    const Case cases[] = {
        // An agent cannot decide for the user, whatever it claims.
        {untrusted, decide("proposals.approve", "01"),
         refusal("user_approval_required",
                 "Approve this recommendation in Wrenmoor before applying it.")},
        {untrusted, decide("proposals.dismiss", "01"),
         refusal("user_approval_required", "Dismiss this recommendation in Wrenmoor.")},
        {trusted, decide("proposals.approve", "01", 5, "false"),
         refusal("user_approval_required",
                 "Approve this recommendation in Wrenmoor before applying it.")},
        // The recommendation engine's refusals are all the same to an agent.
        {trusted, decide("proposals.approve", "99"), operationFailed},
        {trusted, decide("proposals.dismiss", "99"), operationFailed},
        {trusted, decide("proposals.approve", "02"), operationFailed},
        {trusted, decide("proposals.dismiss", "02"), operationFailed},
        {trusted, decide("proposals.approve", "03"), operationFailed},
        {trusted, decide("proposals.approve", "04"), operationFailed},
        {trusted, decide("proposals.approve", "01", 4),
         R"({"error":{"code":"revision_conflict","message":"Refresh and retry."},"ok":false,"result":"Expected 4, current 5.","revision":5,"version":1})"},
        {trusted, decide("proposals.dismiss", "01", 6),
         R"({"error":{"code":"revision_conflict","message":"Refresh and retry."},"ok":false,"result":"Expected 6, current 5.","revision":5,"version":1})"},
    };
    // Revisions both behind (4) and ahead (6) of the stored 5 are conflicts. Each case starts from
    // a fresh seed and requires the stored state to be exactly the seed afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        AgentServiceFixture fixture(c.authority);
        fixture.seed(proposalsToDecide());
        EXPECT_EQ(fixture.run(c.input), c.response);
        EXPECT_EQ(fixture.stored(), proposalsToDecide());
    }
}

} // namespace
} // namespace kestrelane::testing
