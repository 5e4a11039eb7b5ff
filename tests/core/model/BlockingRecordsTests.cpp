/*
 * Tests cover JSON reading and writing of DomainRule, DomainGroup and BlockSession records, the
 * seeded social group and the text forms of the session enums. Shared JSON fixtures nest one rule
 * inside a group and that group inside a session, so session cases only vary mode and state.
 * Strict reading is checked through the exact error text readError returns, with an empty string
 * expected for valid input. Round trips check that rule order survives and identifiers come back
 * upper case.
 */
#include "core/model/BlockSession.h"
#include "core/model/DomainGroup.h"
#include "tests/core/model/JsonTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::compactJSON;
using testing::readError;
using testing::readJSON;
using testing::roundTrip;

// The id is lower case here so the round-trip test can show it is written back upper case.
const std::string ruleJSON =
    R"({"id":"a0000000-0000-4000-8000-00000000000a","domain":"example.com","isEnabled":false})";
const std::string groupJSON = R"({"id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501","name":"Work",)"
                              R"("rules":[)" +
                              ruleJSON + R"(],"isEnabled":true})";

// stateKey is spliced in verbatim after endsAt, so it must begin with a comma; passing an empty
// string leaves the session without a "state" key.
std::string sessionJSON(const std::string& mode, const std::string& stateKey) {
    return R"({"id":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","group":)" + groupJSON + R"(,"mode":")" +
           mode + R"(","startedAt":100.5,"endsAt":1600.5)" + stateKey + "}";
}

TEST(BlockingRecordsTests, StrictReading) {
    struct Case {
        std::string what;
        std::string error;
    };
    // Each case pairs input JSON with the exact error expected; the first row is the valid shared
    // fixture.
    const Case rules[] = {
        {ruleJSON, ""},
        {R"({"id":"A0000000-0000-4000-8000-000000000001","domain":"x.com"})",
         "Missing key \"isEnabled\"."},
        {R"({"id":"A0000000-0000-4000-8000-000000000001","domain":"x.com","isEnabled":1})",
         "Expected a boolean for \"isEnabled\"."},
        {R"({"id":"not-a-uuid","domain":"x.com","isEnabled":true})", "Expected a UUID for \"id\"."},
        {R"({"id":"A0000000-0000-4000-8000-000000000001","domain":null,"isEnabled":true})",
         "Expected a string for \"domain\"."},
    };
    for (const auto& c : rules) {
        // Streaming c.what names the failing input in the test output.
        EXPECT_EQ(readError<DomainRule>(c.what), c.error) << c.what;
    }
    const Case sessions[] = {
        {sessionJSON("strict", R"(,"state":"completed")"), ""},
        {sessionJSON("flexible", R"(,"state":"attentionRequired")"), ""},
        {sessionJSON("strict", ""), "Missing key \"state\"."},
        {sessionJSON("Strict", R"(,"state":"active")"), "Unknown value \"Strict\" for \"mode\"."},
        {sessionJSON("strict", R"(,"state":"Active")"), "Unknown value \"Active\" for \"state\"."},
    };
    for (const auto& c : sessions) {
        EXPECT_EQ(readError<BlockSession>(c.what), c.error) << c.what;
    }
}

TEST(BlockingRecordsTests, RoundTripKeepsRuleOrderAndWritesUpperCaseIdentifiers) {
    const auto group = readJSON<DomainGroup>(groupJSON);
    EXPECT_EQ(group.rules.at(0).id.text(), "A0000000-0000-4000-8000-00000000000A");
    // The written keys come out sorted (domain, id, isEnabled), not in input order, and the id is
    // upper case.
    EXPECT_EQ(
        compactJSON(group.rules.at(0)),
        R"({"domain":"example.com","id":"A0000000-0000-4000-8000-00000000000A","isEnabled":false})");

    DomainGroup two = group;
    // A second rule lets the swap below show that equality depends on rule order.
    two.rules.push_back({Uuid::random(), "b.com", true});
    EXPECT_EQ(roundTrip(two), two);
    DomainGroup reversed = two;
    std::swap(reversed.rules[0], reversed.rules[1]);
    EXPECT_NE(reversed, two);

    const auto session = readJSON<BlockSession>(sessionJSON("strict", R"(,"state":"active")"));
    EXPECT_EQ(roundTrip(session), session);
    // startedAt keeps its fractional part through reading.
    EXPECT_EQ(session.startedAt, Instant(100.5));
}

TEST(BlockingRecordsTests, SeededGroupIsFixed) {
    const DomainGroup first = DomainGroup::socialDistractions();
    EXPECT_EQ(first, DomainGroup::socialDistractions());
    EXPECT_EQ(first.id.text(), "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501");
    EXPECT_EQ(first.name, "Social Distractions");
    EXPECT_TRUE(first.isEnabled);
    ASSERT_EQ(first.rules.size(), 5u);
    for (std::size_t i = 0; i < first.rules.size(); ++i) {
        // The expected id for index i ends in digit i + 1, so index 0 gives "...000000000001".
        EXPECT_EQ(first.rules[i].id.text(),
                  "A0000000-0000-4000-8000-00000000000" + std::to_string(i + 1));
        EXPECT_TRUE(first.rules[i].isEnabled);
        EXPECT_EQ(DomainGroup::stableRuleID(first.rules[i].domain), first.rules[i].id);
    }
    // A domain outside the seeded list has no stable id.
    EXPECT_EQ(DomainGroup::stableRuleID("example.com"), std::nullopt);
}

TEST(BlockingRecordsTests, SessionKeepsItsOwnCopyOfTheGroup) {
    DomainGroup group = DomainGroup::socialDistractions();
    const BlockSession session{.group = group, .mode = SessionMode::strict};
    // Clearing the local group leaves the session's rules intact, showing the session holds its
    // own copy.
    group.rules.clear();
    EXPECT_EQ(session.group.rules.size(), 5u);
}

TEST(BlockingRecordsTests, EnumerationTexts) {
    EXPECT_EQ(fromRawValue<SessionMode>("strict"), SessionMode::strict);
    // Raw value lookup is case sensitive, so "Flexible" is rejected.
    EXPECT_EQ(fromRawValue<SessionMode>("Flexible"), std::nullopt);
    EXPECT_EQ(allCases<SessionMode>()[0], SessionMode::flexible);
    EXPECT_EQ(rawValue(SessionState::attentionRequired), "attentionRequired");
}

} // namespace
} // namespace kestrelane
