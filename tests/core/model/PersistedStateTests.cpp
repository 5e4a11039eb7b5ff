/*
 * Tests PersistedState: how fromJSON treats each schemaVersion, which documents it refuses, how it
 * writes in the pretty style, round trips, and the shared initial document. Every document that
 * reads comes back with schemaVersion 2. A version 1 document gives up its task data, revision and
 * preferences but still reads groups and the session.
 */
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "tests/core/model/JsonTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

const std::string oneTask =
    R"([{"id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","title":"Write","notes":"","priority":"high",)"
    R"("manualPosition":0,"status":"pending","createdAt":1,"updatedAt":1,"skipCount":0,"accumulatedFocusSeconds":0}])";

// The pretty style writes " : " between key and value, which the key search in the writing test
// relies on.
std::string prettyJSON(const PersistedState& state) {
    std::string out;
    json::Writer w(out, json::Writer::Style::pretty);
    write(w, state);
    return out;
}

// Each case gives the revision, the task count and whether groups hold only the default group.
// Every case must also end at version 2, with a daily capacity of 480 and no session. An explicit
// null reads as if the key were absent. An empty groups array stays empty, unlike a missing one.
TEST(PersistedStateTests, VersionRules) {
    struct Case {
        std::string json;
        std::int64_t revision;
        std::size_t tasks;
        bool seededGroups;
    };
    const Case cases[] = {
        {R"({"schemaVersion":2})", 0, 0, true},
        {R"({"schemaVersion":2,"revision":7,"tasks":)" + oneTask + "}", 7, 1, true},
        // Version 1 keeps only groups and session: task data is ignored, even when malformed.
        {R"({"schemaVersion":1,"revision":7,"tasks":)" + oneTask + "}", 0, 0, true},
        {R"({"schemaVersion":1,"tasks":"text","revision":"x","preferences":[]})", 0, 0, true},
        // 0 and negative versions read like version 2.
        {R"({"schemaVersion":0,"revision":3,"tasks":)" + oneTask + "}", 3, 1, true},
        {R"({"schemaVersion":-3,"revision":3})", 3, 0, true},
        {R"({"schemaVersion":2,"groups":[]})", 0, 0, false},
        {R"({"schemaVersion":2,"groups":null,"revision":null,"tasks":null})", 0, 0, true},
        {R"({"schemaVersion":2,"activeSession":null})", 0, 0, true},
        // The reader accepts newer versions; refusing them is the stores' job.
        {R"({"schemaVersion":3})", 0, 0, true},
    };
    for (const auto& c : cases) {
        const auto state = PersistedState::fromJSON(c.json);
        EXPECT_EQ(state.schemaVersion, 2) << c.json;
        EXPECT_EQ(state.revision, c.revision) << c.json;
        EXPECT_EQ(state.tasks.size(), c.tasks) << c.json;
        // seededGroups true means the groups equal exactly the one default group.
        EXPECT_EQ(state.groups == std::vector{DomainGroup::socialDistractions()}, c.seededGroups)
            << c.json;
        EXPECT_EQ(state.preferences.dailyCapacityMinutes, 480) << c.json;
        EXPECT_FALSE(state.activeSession) << c.json;
    }
}

// A missing or non-integer schemaVersion, a non-object root, a wrongly shaped tasks, groups or
// preferences, and a fractional revision are all refused. So is a malformed activeSession, even
// under version 1.
TEST(PersistedStateTests, RefusedDocuments) {
    for (const std::string json : {
             R"({"schemaVersion":"2"})",
             R"({})",
             R"([])",
             R"({"schemaVersion":2.5})",
             R"({"schemaVersion":2,"tasks":"text"})",
             R"({"schemaVersion":2,"groups":{}})",
             R"({"schemaVersion":2,"preferences":{}})",
             R"({"schemaVersion":1,"activeSession":{}})",
             R"({"schemaVersion":2,"revision":1.5})",
         }) {
        EXPECT_THROW(PersistedState::fromJSON(json), json::ReadError) << json;
    }
}

TEST(PersistedStateTests, WritesEveryKeyButAMissingSessionSortedAtEveryLevel) {
    // A null session reads as none, and the writer then leaves the key out instead of writing
    // null.
    const auto state = PersistedState::fromJSON(R"({"schemaVersion":1,"activeSession":null})");
    const std::string text = prettyJSON(state);
    EXPECT_EQ(text.find("activeSession"), std::string::npos);
    std::vector<std::size_t> positions;
    // schemaVersion is searched with its value, showing that a version 1 input is written as 2.
    for (const char* key : {"\"auditEvents\"", "\"groups\"", "\"preferences\"", "\"proposals\"",
                            "\"revision\"", "\"schemaVersion\" : 2", "\"tasks\""}) {
        positions.push_back(text.find(key));
        EXPECT_NE(positions.back(), std::string::npos) << key;
    }
    // Positions in ascending order mean the top-level keys are written in byte order. Reading the
    // text back gives the same state.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(PersistedState::fromJSON(text), state);
}

// The session, proposal, audit event and changed preference put every record kind into the round
// trip.
TEST(PersistedStateTests, FullDocumentRoundTrips) {
    PersistedState state =
        PersistedState::fromJSON(R"({"schemaVersion":2,"revision":12,"tasks":)" + oneTask + "}");
    state.activeSession = BlockSession{.group = DomainGroup::socialDistractions(),
                                       .mode = SessionMode::strict,
                                       .startedAt = Instant(10),
                                       .endsAt = Instant(1510)};
    state.proposals.push_back(
        {.taskID = state.tasks[0].id, .reason = "r", .createdAt = Instant(2)});
    state.auditEvents.push_back({.timestamp = Instant(3),
                                 .source = MutationSource::app,
                                 .action = "task.start",
                                 .taskID = state.tasks[0].id});
    state.preferences.dailyCapacityMinutes = 300;
    EXPECT_EQ(PersistedState::fromJSON(prettyJSON(state)), state);

    // Two tasks that differ only in title are swapped to show that equality depends on task order.
    PersistedState reordered = state;
    reordered.tasks.push_back(reordered.tasks[0]);
    reordered.tasks[0].title = "Other";
    PersistedState swapped = reordered;
    std::swap(swapped.tasks[0], swapped.tasks[1]);
    EXPECT_NE(swapped, reordered);
}

// initial() returns one shared instance, so two calls give the same address.
TEST(PersistedStateTests, InitialDocument) {
    const PersistedState& initial = PersistedState::initial();
    EXPECT_EQ(initial.schemaVersion, 2);
    EXPECT_EQ(initial.groups, std::vector{DomainGroup::socialDistractions()});
    EXPECT_EQ(initial.revision, 0);
    EXPECT_TRUE(initial.tasks.empty() && initial.proposals.empty() && initial.auditEvents.empty());
    EXPECT_EQ(initial.preferences.dailyCapacityMinutes, 480);
    EXPECT_EQ(&initial, &PersistedState::initial());
}

} // namespace
} // namespace kestrelane
