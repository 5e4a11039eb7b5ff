/*
 * Tests the strict reading and the written form of PlanningProposal, TaskAuditEvent and
 * ProductivityPreferences. Optional fields that are absent are left out when writing, and values
 * survive a round trip.
 */
#include "core/model/PlanningProposal.h"
#include "core/model/ProductivityPreferences.h"
#include "core/model/TaskAuditEvent.h"
#include "tests/core/model/JsonTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::compactJSON;
using testing::readError;
using testing::readJSON;
using testing::roundTrip;

std::string proposalJSON(const std::string& extra) {
    // The extra text must start with a comma; it is spliced in before the closing brace.
    return R"({"id":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","taskID":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
           R"("reason":"Too much work.","createdAt":3)" +
           extra + "}";
}

// Proposals need both kind and status, with case-sensitive texts, and a null day reads as absent.
// An audit event's source is case-sensitive and its action is required. dailyCapacityMinutes must
// be present, but reading does not check its range, so 0 and -30 read.
TEST(PlanningRecordsTests, StrictReading) {
    struct Case {
        std::string json;
        std::string error;
    };
    const Case proposals[] = {
        {proposalJSON(R"(,"kind":"reduceLoad","status":"approved")"), ""},
        {proposalJSON(R"(,"kind":"splitTask","status":"pending")"), ""},
        {proposalJSON(R"(,"kind":"reduceLoad")"), "Missing key \"status\"."},
        {proposalJSON(R"(,"kind":"split","status":"pending")"),
         "Unknown value \"split\" for \"kind\"."},
        {proposalJSON(R"(,"kind":"reschedule","status":"pending","originalPlannedDay":null)"), ""},
    };
    for (const auto& c : proposals) {
        EXPECT_EQ(readError<PlanningProposal>(c.json), c.error) << c.json;
    }
    const Case events[] = {
        {R"({"id":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","timestamp":1,"source":"agent","action":"task.create"})",
         ""},
        {R"({"id":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","timestamp":1,"source":"Agent","action":"task.create"})",
         "Unknown value \"Agent\" for \"source\"."},
        {R"({"id":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","timestamp":1,"source":"app"})",
         "Missing key \"action\"."},
    };
    for (const auto& c : events) {
        EXPECT_EQ(readError<TaskAuditEvent>(c.json), c.error) << c.json;
    }
    const Case preferences[] = {
        {R"({"dailyCapacityMinutes":0})", ""},
        {R"({"dailyCapacityMinutes":-30})", ""},
        {R"({})", "Missing key \"dailyCapacityMinutes\"."},
    };
    for (const auto& c : preferences) {
        EXPECT_EQ(readError<ProductivityPreferences>(c.json), c.error) << c.json;
    }
    // A negative capacity is kept as it was written.
    EXPECT_EQ(
        readJSON<ProductivityPreferences>(R"({"dailyCapacityMinutes":-30})").dailyCapacityMinutes,
        -30);
}

TEST(PlanningRecordsTests, ProposalForAnUnscheduledTaskHasNoDayKeys) {
    const PlanningProposal proposal{.kind = ProposalKind::reschedule,
                                    .taskID = Uuid::random(),
                                    .reason = "Skipped often.",
                                    .createdAt = Instant(9)};
    // A proposal built without a status is pending.
    EXPECT_EQ(proposal.status, ProposalStatus::pending);
    const std::string json = compactJSON(proposal);
    // Searching for "PlannedDay" finds both originalPlannedDay and suggestedPlannedDay, so neither
    // key is written when no day is set.
    EXPECT_EQ(json.find("PlannedDay"), std::string::npos);
    EXPECT_EQ(roundTrip(proposal), proposal);

    PlanningProposal moved = proposal;
    moved.originalPlannedDay = LocalDay{2026, 3, 2};
    moved.suggestedPlannedDay = LocalDay{2026, 3, 3};
    // Setting both days shows that they survive a round trip too.
    EXPECT_EQ(roundTrip(moved), moved);
}

TEST(PlanningRecordsTests, AuditEventWithoutTaskLeavesTheKeyOut) {
    const TaskAuditEvent event{.id = *Uuid::parse("5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d"),
                               .timestamp = Instant(1.25),
                               .source = MutationSource::agent,
                               .action = "proposals.generate"};
    // No taskID key is written when it is absent, and the id parsed in lower case is written in
    // upper case.
    EXPECT_EQ(compactJSON(event),
              R"({"action":"proposals.generate","id":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
              R"("source":"agent","timestamp":1.25})");
    EXPECT_EQ(roundTrip(event), event);
}

} // namespace
} // namespace kestrelane
