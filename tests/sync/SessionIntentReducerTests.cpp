/*
 * Tests SessionIntentReducer::resolve, which picks between a held session intent and an incoming
 * one and then normalises the winner's state against the current time. The helper fixes every
 * intent to sessionA and gives times as minutes past 10:00, so at(10, 60) is 11:00. The cases
 * cover the order of preference between versions, the strict rule that spans both versions and
 * forbids ending early, and how ends or clocks that are not numbers are treated.
 */
#include "sync/SessionIntentReducer.h"
#include "tests/sync/SyncTestRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace kestrelane {
namespace {

using testing::at;
using testing::makeIntent;
using testing::sessionA;
using testing::sessionB;

constexpr auto flexible = SyncedSessionMode::flexible;
constexpr auto strict = SyncedSessionMode::strict;
constexpr auto active = SyncedSessionState::active;
constexpr auto ended = SyncedSessionState::ended;

// Start and end are minutes past 10:00. An endMinute of 60 lands on 11:00, as the merge case
// compares an at(10, 60) end against now at(11, 0).
SyncedSessionIntent intent(SyncedSessionMode mode, int startMinute, int endMinute,
                           std::int64_t revision, SyncedSessionState state,
                           std::string source = "mac") {
    return makeIntent(sessionA, mode, at(10, startMinute), at(10, endMinute), revision, state,
                      std::move(source));
}

TEST(SessionIntentReducerTests, ResolvesTwoVersionsOfOneSession) {
    struct Case {
        const char* name;
        std::optional<SyncedSessionIntent> local;
        SyncedSessionIntent incoming;
        Instant now;
        SyncedSessionIntent expected;
    };
    // Held: strict, revision 20, 10:00 to 11:00. Incoming: flexible, revision 21, ended, 10:05 to
    // 10:30, from the phone.
    const auto heldStrict = intent(strict, 0, 60, 20, active, "mac");
    const auto flexibleEnd = intent(flexible, 5, 30, 21, ended, "phone");
    // When either side is strict, the result keeps the incoming revision and source. It takes the
    // earlier start (10:00), the later end (11:00), strict mode, and the active state.
    auto strictMerge = flexibleEnd;
    strictMerge.mode = strict;
    strictMerge.startedAt = at(10, 0);
    strictMerge.endsAt = at(10, 60);
    strictMerge.state = active;
    // At 11:00 the merged end is reached, so the same merge comes out ended.
    auto strictMergeLater = strictMerge;
    strictMergeLater.state = ended;
    // A newer strict version reported ended at 10:30, before its 11:00 end, keeps its revision 21
    // but stays active.
    auto endedStrict = intent(strict, 0, 60, 21, ended, "phone");
    auto endedStrictKeptActive = endedStrict;
    endedStrictKeptActive.state = active;

    // With nothing held, only normalisation applies. A strict session reported ended before its
    // end becomes active again, a flexible one active at or past its end becomes ended, and a
    // flexible one ended early stays ended. Between two flexible versions, the higher revision
    // wins, then the ended state, then the later start, then the greater source text, and a full
    // tie keeps the held version. The end is never compared: held 10:30 beats incoming 10:45.
    const Case cases[] = {
        // Nothing held: the incoming version, brought up to date.
        {"strict ended before its end stays active", std::nullopt, intent(strict, 0, 60, 5, ended),
         at(10, 30), intent(strict, 0, 60, 5, active)},
        {"flexible active at exactly its end is ended", std::nullopt,
         intent(flexible, 0, 30, 5, active), at(10, 30), intent(flexible, 0, 30, 5, ended)},
        {"flexible ended before its end stays ended", std::nullopt,
         intent(flexible, 0, 30, 5, ended), at(10, 10), intent(flexible, 0, 30, 5, ended)},
        {"flexible active before its end stays active", std::nullopt,
         intent(flexible, 0, 30, 5, active), at(10, 10), intent(flexible, 0, 30, 5, active)},
        // Both flexible: the preferred version unchanged.
        {"a higher revision wins", intent(flexible, 0, 30, 10, active),
         intent(flexible, 0, 30, 11, ended), at(10, 10), intent(flexible, 0, 30, 11, ended)},
        {"a lower revision loses even when ended", intent(flexible, 0, 30, 11, active),
         intent(flexible, 0, 30, 10, ended), at(10, 10), intent(flexible, 0, 30, 11, active)},
        {"on equal revisions an ended held version stays ended", intent(flexible, 0, 30, 10, ended),
         intent(flexible, 0, 30, 10, active), at(10, 10), intent(flexible, 0, 30, 10, ended)},
        {"on equal revisions and states the later start wins", intent(flexible, 0, 30, 10, active),
         intent(flexible, 1, 30, 10, active), at(10, 10), intent(flexible, 1, 30, 10, active)},
        {"full tie, held A incoming B: incoming", intent(flexible, 0, 30, 10, active, "A"),
         intent(flexible, 0, 30, 10, active, "B"), at(10, 10),
         intent(flexible, 0, 30, 10, active, "B")},
        {"full tie, held B incoming A: held", intent(flexible, 0, 30, 10, active, "B"),
         intent(flexible, 0, 30, 10, active, "A"), at(10, 10),
         intent(flexible, 0, 30, 10, active, "B")},
        {"full tie, both A: held", intent(flexible, 0, 30, 10, active, "A"),
         intent(flexible, 0, 45, 10, active, "A"), at(10, 10),
         intent(flexible, 0, 30, 10, active, "A")},
        // Either strict: the merge spans both and cannot end early.
        {"strict held against a newer flexible end", heldStrict, flexibleEnd, at(10, 40),
         strictMerge},
        {"the same merge at its end is ended", heldStrict, flexibleEnd, at(11, 0),
         strictMergeLater},
        {"strict ended early keeps its revision but stays active", heldStrict, endedStrict,
         at(10, 30), endedStrictKeptActive},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionIntentReducer::resolve(c.local, c.incoming, c.now), c.expected) << c.name;
    }
}

// An end or a `now` that is not a number never counts as expired, as for the
// session engine's own sessions: a strict session with such an end stays
// active whatever a device reported, and nothing active is ended by it.
TEST(SessionIntentReducerTests, AnEndOrNowThatIsNotANumberNeverExpires) {
    // NaN is used both as an end time and as the current time.
    const Instant notANumber(std::numeric_limits<double>::quiet_NaN());
    struct Case {
        const char* name;
        SyncedSessionMode mode;
        SyncedSessionState reported;
        bool endIsNumber;
        Instant now;
        SyncedSessionState expected;
    };
    const Case cases[] = {
        {"strict reported ended, no end", strict, ended, false, at(10, 30), active},
        {"strict active, no end", strict, active, false, at(10, 30), active},
        {"flexible active, no end", flexible, active, false, at(10, 30), active},
        {"flexible ended, no end", flexible, ended, false, at(10, 30), ended},
        {"strict reported ended, no now", strict, ended, true, notANumber, active},
        {"flexible active, no now", flexible, active, true, notANumber, active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto incoming = intent(c.mode, 0, 60, 5, c.reported);
        // Only the end is replaced; the start stays at 10:00.
        if (!c.endIsNumber) {
            incoming.endsAt = notANumber;
        }
        // First with nothing held.
        EXPECT_EQ(SessionIntentReducer::resolve(std::nullopt, incoming, c.now).state, c.expected);
        // Merged with a held version of the same session that is strict.
        auto held = incoming;
        held.mode = strict;
        held.revision = 4;
        // For a flexible incoming version, the strict held copy would make the merge strict and
        // could change the state, so the second check is skipped.
        if (c.mode == strict) {
            EXPECT_EQ(SessionIntentReducer::resolve(held, incoming, c.now).state, c.expected);
        }
    }
}

TEST(SessionIntentReducerTests, DifferentSessionsGoByPreferenceAlone) {
    // Two different sessions. The held one is strict and active until 12:00. The incoming one is
    // flexible, with an 8:30 end already past at 10:00.
    const auto older = makeIntent(sessionA, strict, at(9, 0), at(12, 0), 10, active);
    const auto newer = makeIntent(sessionB, flexible, at(8, 0), at(8, 30), 11, active, "phone");
    // The higher revision wins whatever else differs, and is then normalised.
    auto expected = newer;
    expected.state = ended;
    EXPECT_EQ(SessionIntentReducer::resolve(older, newer, at(10, 0)), expected);
    EXPECT_EQ(SessionIntentReducer::resolve(newer, older, at(10, 0)), expected);
}

} // namespace
} // namespace kestrelane
