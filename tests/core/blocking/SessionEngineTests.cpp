#include "core/blocking/DomainRules.h"
#include "core/blocking/SessionEngine.h"
#include "core/blocking/SessionRules.h"
#include "tests/core/blocking/FakeBlockingEngine.h"
#include "tests/testing/Failure.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace kestrelane {
namespace {

using testing::failure;
using testing::FakeBlockingEngine;
using testing::TemporaryDirectory;
using Op = FakeBlockingEngine::Operation;

constexpr Instant t0(800'000'000);
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

const std::string cancelledMessage = BlockingError::authorizationCancelled().message();
const std::string strictMessage = SessionError::strictSessionLocked().message();

DomainGroup workGroup() {
    return {Uuid::random(),
            "Work",
            {{Uuid::random(), "news.com", true},
             {Uuid::random(), "video.com", false},
             {Uuid::random(), "chat.com", true}},
            true};
}

std::vector<std::string> hostsOf(const DomainGroup& group) {
    std::vector<std::string> domains;
    for (const DomainRule& rule : group.rules) {
        if (rule.isEnabled) {
            domains.push_back(rule.domain);
        }
    }
    return DomainRules::expandedHosts(domains);
}

BlockSession sessionEnding(Instant endsAt, SessionMode mode, DomainGroup group = workGroup()) {
    return {Uuid::random(),         std::move(group), mode,
            endsAt.advanced(-1500), endsAt,           SessionState::active};
}

// The published values as an observer saw them when told.
struct Seen {
    std::optional<BlockSession> session;
    ProtectionStatus status = ProtectionStatus::off;
    std::optional<std::string> error;
    bool operator==(const Seen&) const = default;
};

// One engine over a state file in its own folder, with a fake backend and
// every announcement recorded.
struct Harness {
    TemporaryDirectory dir;
    LocalStore store{dir / "Kestrelane" / "state.json"};
    std::shared_ptr<FakeBlockingEngine> blocker = std::make_shared<FakeBlockingEngine>();
    SessionEngine engine{store, blocker};
    std::vector<Seen> announced;
    // The published session each time a change of session was announced.
    std::vector<std::optional<BlockSession>> sessionChanges;

    Seen seen() const {
        return {engine.activeSession(), engine.protectionStatus(), engine.lastError()};
    }

    Subscription observing = engine.observe([this] {
        // Never half done: protection is not in force without a session.
        EXPECT_FALSE(engine.protectionStatus() == ProtectionStatus::active &&
                     !engine.activeSession());
        announced.push_back(seen());
    });
    Subscription observingSessions = engine.observeSessionChanges([this] {
        // Told after the values it goes with were announced.
        EXPECT_TRUE(!announced.empty() && announced.back() == seen());
        sessionChanges.push_back(engine.activeSession());
    });

    // Writes a document at revision 7 holding these groups and session.
    void storeDocument(std::vector<DomainGroup> groups, std::optional<BlockSession> session) {
        PersistedState state;
        state.groups = std::move(groups);
        state.activeSession = std::move(session);
        state.revision = 7;
        store.save(state);
    }

    std::optional<BlockSession> storedSession() const { return store.load().activeSession; }
    std::string fileText() const { return testing::readTextFile(store.url()); }
    bool stateFileExists() const { return std::filesystem::exists(store.url()); }
};

TEST(SessionEngineTests, DurationsUnderAMinuteOrNotFiniteAreRefusedBeforeAnythingIsTouched) {
    struct Case {
        double duration;
        Instant now;
    };
    const Case cases[] = {
        {59.9, t0},
        {0, t0},
        {-60, t0},
        {nan, t0},
        {infinity, t0},
        {-infinity, t0},
        // An end that cannot be represented.
        {std::numeric_limits<double>::max(), Instant(std::numeric_limits<double>::max())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        Harness h;
        EXPECT_EQ(
            failure([&] { h.engine.start(workGroup(), c.duration, SessionMode::flexible, c.now); }),
            "Choose a duration of at least one minute.");
        EXPECT_FALSE(h.stateFileExists());
        EXPECT_TRUE(h.blocker->calls.empty());
        EXPECT_FALSE(h.engine.activeSession());
        EXPECT_TRUE(h.sessionChanges.empty());
    }

    Harness h;
    h.engine.start(workGroup(), 60, SessionMode::strict, t0);
    ASSERT_TRUE(h.engine.activeSession());
    EXPECT_EQ(h.engine.activeSession()->endsAt, t0.advanced(60));
    EXPECT_EQ(h.engine.remainingTime(t0), 60);
}

TEST(SessionEngineTests, StartNeedsAnEnabledRuleWhateverTheGroupSwitch) {
    struct Case {
        const char* name;
        std::vector<DomainRule> rules;
        bool groupEnabled;
        std::string failure;
    };
    const std::string none = "Enable at least one domain before starting.";
    const Case cases[] = {
        {"rules all off",
         {{Uuid::random(), "a.com", false}, {Uuid::random(), "b.com", false}},
         true,
         none},
        {"no rules", {}, true, none},
        {"group off, a rule on", {{Uuid::random(), "a.com", true}}, false, "(nothing thrown)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const DomainGroup group{Uuid::random(), "G", c.rules, c.groupEnabled};
        EXPECT_EQ(failure([&] { h.engine.start(group, 600, SessionMode::flexible, t0); }),
                  c.failure);
        EXPECT_EQ(h.stateFileExists(), c.failure == "(nothing thrown)");
    }

    Harness h;
    const DomainGroup invalid{Uuid::random(), "G", {{Uuid::random(), "not a host", true}}, true};
    EXPECT_THROW(h.engine.start(invalid, 600, SessionMode::flexible, t0), DomainRuleError);
    EXPECT_FALSE(h.stateFileExists());
    EXPECT_TRUE(h.blocker->calls.empty());
}

TEST(SessionEngineTests, StartStoresAndPublishesTheSessionBeforeTheBlockIsWritten) {
    Harness h;
    const DomainGroup work = workGroup();
    h.storeDocument({work}, std::nullopt);
    h.engine.loadPersistedState();
    h.announced.clear();

    h.blocker->duringCall = [&](Op) {
        // The administrator prompt would be open now, the session announced.
        ASSERT_TRUE(h.engine.activeSession());
        EXPECT_EQ(h.storedSession(), h.engine.activeSession());
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
        EXPECT_EQ(h.announced, std::vector<Seen>{h.seen()});
    };
    h.engine.start(work, 1500, SessionMode::strict, t0);

    ASSERT_TRUE(h.engine.activeSession());
    const BlockSession session = *h.engine.activeSession();
    EXPECT_EQ(session.group, work); // disabled rules included
    EXPECT_EQ(session.mode, SessionMode::strict);
    EXPECT_EQ(session.startedAt, t0);
    EXPECT_EQ(session.endsAt, t0.advanced(1500));
    EXPECT_EQ(session.state, SessionState::active);
    EXPECT_EQ(h.blocker->calls,
              (std::vector<FakeBlockingEngine::Call>{{Op::apply, hostsOf(work)}}));
    EXPECT_EQ(hostsOf(work),
              (std::vector<std::string>{"chat.com", "www.chat.com", "news.com", "www.news.com"}));

    const PersistedState stored = h.store.load();
    EXPECT_EQ(stored.activeSession, session);
    EXPECT_EQ(stored.revision, 7);
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
    EXPECT_EQ(h.engine.lastError(), std::nullopt);
    EXPECT_EQ(h.sessionChanges, (std::vector<std::optional<BlockSession>>{session}));
    EXPECT_EQ(h.announced, (std::vector<Seen>{{session, ProtectionStatus::off, std::nullopt},
                                              {session, ProtectionStatus::active, std::nullopt}}));
}

TEST(SessionEngineTests, AnyStoredSessionRefusesAStart) {
    struct Case {
        const char* name;
        BlockSession stored;
    };
    const Case cases[] = {
        {"strict, ended an hour ago", sessionEnding(t0.advanced(-3600), SessionMode::strict)},
        {"flexible, ended a second ago", sessionEnding(t0.advanced(-1), SessionMode::flexible)},
        // Started by the command-line tool: stored but never published here.
        {"flexible, running", sessionEnding(t0.advanced(600), SessionMode::flexible)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.storeDocument({workGroup()}, c.stored);
        const std::string before = h.fileText();

        EXPECT_EQ(failure([&] { h.engine.start(workGroup(), 600, SessionMode::flexible, t0); }),
                  "A focus session is already active.");
        EXPECT_EQ(h.fileText(), before);
        EXPECT_FALSE(std::filesystem::exists(h.store.stateBackupsFolder()));
        EXPECT_FALSE(h.engine.activeSession());
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
        EXPECT_TRUE(h.blocker->calls.empty());
        EXPECT_TRUE(h.sessionChanges.empty());
        EXPECT_TRUE(h.announced.empty());
    }
}

TEST(SessionEngineTests, AFailedApplyTakesOnlyItsOwnSessionBackOut) {
    struct Case {
        const char* name;
        bool otherSessionStoredDuringPrompt;
    };
    for (const Case c : {Case{"own session", false}, Case{"replaced meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        Harness h;
        // An earlier protection failure leaves a message behind.
        testing::writeTextFile(h.store.url(), "not json");
        h.engine.recover(t0);
        const std::optional<std::string> earlier = h.engine.lastError();
        ASSERT_TRUE(earlier);
        std::filesystem::remove(h.store.url());

        const BlockSession other = sessionEnding(t0.advanced(900), SessionMode::strict);
        if (c.otherSessionStoredDuringPrompt) {
            h.blocker->duringCall = [&](Op) {
                h.store.updateAtomically([&](PersistedState& s) { s.activeSession = other; });
            };
        }
        h.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());

        EXPECT_EQ(failure([&] { h.engine.start(workGroup(), 600, SessionMode::flexible, t0); }),
                  cancelledMessage);
        EXPECT_EQ(h.storedSession(),
                  c.otherSessionStoredDuringPrompt ? std::optional(other) : std::nullopt);
        EXPECT_FALSE(h.engine.activeSession());
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
        EXPECT_EQ(h.engine.lastError(), earlier);
        EXPECT_TRUE(h.sessionChanges.empty());
        // Announced although the start fails.
        EXPECT_EQ(h.announced.back(), (Seen{std::nullopt, ProtectionStatus::off, earlier}));
    }
}

// The other program ends the session while this start's block is being
// written (the administrator prompt open): its ending finds no block to
// remove, so the block written after it stood for no session at all, for
// ever. Now the start takes it out again, or puts back the block of the
// session that replaced it, and says so when it cannot.
TEST(SessionEngineTests, AStartWhoseSessionIsEndedDuringItsPromptLeavesNoBlockBehind) {
    const DomainGroup theirs{Uuid::random(), "Theirs", {{Uuid::random(), "games.com", true}}, true};
    struct Case {
        const char* name;
        bool replaced;     // the other program then starts its own session
        bool removalFails; // taking this start's block out fails
        std::optional<std::vector<std::string>> block; // what the hosts file holds after
        std::string thrown;
    };
    const std::string stays = SessionError::blockOutlivedSession({}).message();
    const Case cases[] = {
        {"ended", false, false, std::nullopt, "(nothing thrown)"},
        {"ended and replaced", true, false, hostsOf(theirs), "(nothing thrown)"},
        {"ended, the removal refused", false, true, hostsOf(workGroup()),
         stays + " " + cancelledMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const DomainGroup work = workGroup();
        // The other program, with an engine of its own over the same file and
        // hosts file, which pauses the task and so ends the session it finds.
        LocalStore otherStore(h.store.url());
        SessionEngine other(otherStore, h.blocker);
        const BlockSession replacement =
            sessionEnding(t0.advanced(1800), SessionMode::flexible, theirs);
        bool prompted = false;
        h.blocker->duringCall = [&](Op operation) {
            if (operation != Op::apply || std::exchange(prompted, true)) {
                return;
            }
            other.loadPersistedState();
            EXPECT_TRUE(other.endIfFlexible(t0.advanced(5)));
            if (c.replaced) {
                otherStore.updateAtomically(
                    [&](PersistedState& state) { state.activeSession = replacement; });
            }
            if (c.removalFails) {
                h.blocker->failAlways(Op::remove, BlockingError::authorizationCancelled());
            }
        };

        EXPECT_EQ(failure([&] { h.engine.start(work, 1500, SessionMode::flexible, t0); }),
                  c.thrown);
        EXPECT_EQ(h.blocker->block, c.block);
        EXPECT_EQ(h.storedSession(), c.replaced ? std::optional(replacement) : std::nullopt);
        // No session runs here, and none was ever announced as running.
        EXPECT_FALSE(h.engine.activeSession());
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
        EXPECT_TRUE(h.sessionChanges.empty());
    }
}

// The other half of that race: the other program's start writes its block
// after this ending removed the (then missing) block, and looks at the stored
// session before this ending clears it, so it finds its session still there.
// The ending looks at the hosts file after clearing and takes the block out.
TEST(SessionEngineTests, AnEndingTakesOutABlockWrittenForItsSessionAfterTheRemoval) {
    Harness h;
    h.engine.start(workGroup(), 1500, SessionMode::flexible, t0);
    const std::vector<std::string> written = *h.blocker->block;
    h.blocker->afterChange = [&](Op operation) {
        if (operation == Op::remove && h.storedSession()) {
            h.blocker->block = written; // the other start's helper, just after
        }
    };

    EXPECT_TRUE(h.engine.endIfFlexible(t0.advanced(60)));
    EXPECT_EQ(h.blocker->block, std::nullopt);
    EXPECT_EQ(h.storedSession(), std::nullopt);
    EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), 2u);

    // A session stored meanwhile is its own start's to block: left alone.
    Harness k;
    k.engine.start(workGroup(), 1500, SessionMode::flexible, t0);
    const BlockSession next = sessionEnding(t0.advanced(1800), SessionMode::flexible);
    k.blocker->afterChange = [&](Op operation) {
        if (operation == Op::remove) {
            k.blocker->afterChange = nullptr;
            k.store.updateAtomically([&](PersistedState& state) { state.activeSession.reset(); });
            k.store.updateAtomically([&](PersistedState& state) { state.activeSession = next; });
        }
    };
    EXPECT_TRUE(k.engine.endIfFlexible(t0.advanced(60)));
    EXPECT_EQ(k.storedSession(), next);
    EXPECT_EQ(k.blocker->callsOf(Op::remove).size(), 1u);
    EXPECT_TRUE(k.blocker->callsOf(Op::status).empty());
}

TEST(SessionEngineTests, EndingEarlyFollowsTheModeAndTheEndTime) {
    struct Case {
        SessionMode mode;
        double secondsAfterEnd;
        bool strictRefusal;
    };
    const Case cases[] = {
        {SessionMode::strict, -1, true},       {SessionMode::strict, 0, false},
        {SessionMode::strict, 3600, false},    {SessionMode::strict, nan, true},
        {SessionMode::flexible, -1000, false}, {SessionMode::flexible, 0, false},
        {SessionMode::flexible, 3600, false},
    };
    for (const Case& c : cases) {
        for (const bool onlyIfFlexible : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << (c.mode == SessionMode::strict ? "strict " : "flexible ")
                         << c.secondsAfterEnd
                         << (onlyIfFlexible ? " endIfFlexible" : " endFlexible"));
            Harness h;
            h.engine.start(workGroup(), 1200, c.mode, t0);
            const BlockSession session = *h.engine.activeSession();
            const Instant now = session.endsAt.advanced(c.secondsAfterEnd);
            // The rules the pages read agree with the engine: a strict session
            // is never offered to end and keeps the domains locked until it
            // is finished.
            EXPECT_EQ(canEndNow(session, now), !c.strictRefusal);
            EXPECT_EQ(offersEnd(session), c.mode == SessionMode::flexible);
            EXPECT_EQ(locksDomains(session), c.mode == SessionMode::strict);

            if (onlyIfFlexible) {
                EXPECT_EQ(h.engine.endIfFlexible(now), !c.strictRefusal);
            } else {
                EXPECT_EQ(failure([&] { h.engine.endFlexible(now); }),
                          c.strictRefusal ? strictMessage : "(nothing thrown)");
            }

            if (c.strictRefusal) {
                EXPECT_EQ(h.engine.activeSession(), session);
                EXPECT_EQ(h.storedSession(), session);
                EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
                EXPECT_TRUE(h.blocker->callsOf(Op::remove).empty());
            } else {
                EXPECT_FALSE(h.engine.activeSession());
                EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
                EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), 1u);
                EXPECT_EQ(h.blocker->block, std::nullopt);
                // Deleted, never stored as completed.
                EXPECT_EQ(h.fileText().find("activeSession"), std::string::npos);
                EXPECT_EQ(h.sessionChanges.back(), std::nullopt);
                // One announcement of the finished state.
                EXPECT_EQ(h.announced.back(), Seen{});
                EXPECT_EQ(h.announced.size(), 3u); // with the start's two
            }
        }
    }
}

TEST(SessionEngineTests, AGroupIsFoundByItsIdentifierFirstMatchFirst) {
    DomainGroup first = workGroup();
    DomainGroup second = workGroup();
    second.id = first.id;
    second.name = "Second";
    const DomainGroup other = workGroup();
    const std::vector<DomainGroup> groups{first, second, other};
    EXPECT_EQ(findGroup(groups, first.id), first);
    EXPECT_EQ(findGroup(groups, other.id), other);
    EXPECT_EQ(findGroup(groups, Uuid::random()), std::nullopt);
    EXPECT_EQ(findGroup({}, first.id), std::nullopt);
}

TEST(SessionEngineTests, WithoutAPublishedSessionEndingAndTickingDoNothing) {
    Harness h;
    // Stored by the command-line tool; this engine never recovered it.
    h.storeDocument({workGroup()}, sessionEnding(t0.advanced(-10), SessionMode::flexible));

    EXPECT_NO_THROW(h.engine.endFlexible(t0));
    EXPECT_FALSE(h.engine.endIfFlexible(t0));
    h.engine.tick(t0);
    h.engine.retryProtection();
    EXPECT_EQ(h.engine.remainingTime(t0), 0);
    EXPECT_TRUE(h.blocker->calls.empty());
    EXPECT_TRUE(h.storedSession());
    EXPECT_TRUE(h.announced.empty());
}

TEST(SessionEngineTests, FinishingLeavesASessionWithAnotherIdentifierStored) {
    Harness h;
    h.engine.start(workGroup(), 600, SessionMode::flexible, t0);
    const BlockSession other = sessionEnding(t0.advanced(900), SessionMode::strict);
    h.store.updateAtomically([&](PersistedState& s) { s.activeSession = other; });

    h.engine.endFlexible(t0.advanced(10));
    EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), 1u);
    EXPECT_EQ(h.storedSession(), other);
    EXPECT_FALSE(h.engine.activeSession());
}

TEST(SessionEngineTests, AFailedRemovalIsThrownWhenEndingEarly) {
    for (const bool onlyIfFlexible : {false, true}) {
        SCOPED_TRACE(onlyIfFlexible);
        Harness h;
        h.engine.start(workGroup(), 600, SessionMode::flexible, t0);
        const BlockSession session = *h.engine.activeSession();
        h.blocker->failNext(Op::remove, BlockingError::writeFailed("disk full"));

        EXPECT_EQ(failure([&] {
                      if (onlyIfFlexible) {
                          h.engine.endIfFlexible(t0.advanced(5));
                      } else {
                          h.engine.endFlexible(t0.advanced(5));
                      }
                  }),
                  "Could not update the hosts file: disk full");
        EXPECT_EQ(h.engine.activeSession(), session);
        EXPECT_EQ(h.storedSession(), session);
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
        EXPECT_EQ(h.engine.lastError(), std::nullopt);
    }
}

TEST(SessionEngineTests, TickFinishesAtTheEndAndRetriesAFailedRemovalOnTheNextTick) {
    Harness h;
    h.engine.start(workGroup(), 60, SessionMode::strict, t0);
    const BlockSession session = *h.engine.activeSession();

    h.engine.tick(t0.advanced(59));
    EXPECT_TRUE(h.blocker->callsOf(Op::remove).empty());

    const BlockingError failed = BlockingError::writeFailed("disk full");
    h.blocker->failNext(Op::remove, failed);
    h.engine.tick(t0.advanced(60));
    BlockSession marked = session;
    marked.state = SessionState::attentionRequired;
    EXPECT_EQ(h.engine.activeSession(), marked);
    EXPECT_EQ(h.storedSession(), marked);
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
    EXPECT_EQ(h.engine.lastError(), failed.message());
    EXPECT_EQ(h.blocker->block, hostsOf(session.group));
    EXPECT_EQ(h.sessionChanges.size(), 1u);

    h.engine.tick(t0.advanced(61));
    EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), 2u);
    EXPECT_FALSE(h.engine.activeSession());
    EXPECT_EQ(h.storedSession(), std::nullopt);
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
    EXPECT_EQ(h.engine.lastError(), std::nullopt);
    EXPECT_EQ(h.sessionChanges.back(), std::nullopt);
}

TEST(SessionEngineTests, RemainingTimeNeverGoesBelowZero) {
    Harness h;
    EXPECT_EQ(h.engine.remainingTime(t0), 0);
    h.engine.start(workGroup(), 600, SessionMode::flexible, t0);
    const Instant end = t0.advanced(600);
    struct Case {
        Instant now;
        double remaining;
    };
    for (const Case& c : {Case{end.advanced(-90), 90}, Case{end, 0}, Case{end.advanced(30), 0},
                          Case{Instant(nan), 0}}) {
        EXPECT_EQ(h.engine.remainingTime(c.now), c.remaining) << c.now.secondsSinceReferenceDate();
    }
}

TEST(SessionEngineTests, AnEmptyStoredGroupListShowsTheSeededGroupWithoutWritingIt) {
    for (const bool viaRecovery : {true, false}) {
        SCOPED_TRACE(viaRecovery ? "recover" : "loadPersistedState");
        Harness h;
        h.storeDocument({}, std::nullopt);
        const std::string before = h.fileText();

        if (viaRecovery) {
            h.engine.recover(t0);
        } else {
            h.engine.loadPersistedState();
        }
        const DomainGroup seeded = DomainGroup::socialDistractions();
        EXPECT_EQ(h.engine.groups(), std::vector<DomainGroup>{seeded});
        EXPECT_EQ(h.engine.group(seeded.id), seeded);
        EXPECT_EQ(h.engine.group(Uuid::random()), std::nullopt);
        EXPECT_EQ(h.fileText(), before);
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
        EXPECT_TRUE(h.blocker->calls.empty());
    }
}

TEST(SessionEngineTests, RecoveryFinishesAtTheEndAndOtherwiseReappliesTheSessionsOwnBlock) {
    struct Case {
        double secondsBeforeEnd;
        std::optional<BlockingStatus> status; // none: the real block is the session's
        bool finished;
        bool applied;
    };
    const Case cases[] = {
        {0, BlockingStatus::mismatch, true, false},
        {-3600, BlockingStatus::mismatch, true, false},
        {1, BlockingStatus::inactive, false, true},
        {1, BlockingStatus::mismatch, false, true},
        {1, BlockingStatus::unreadable, false, true},
        {1, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.secondsBeforeEnd << " before the end, status "
                                          << (c.status ? blockingStatusText(*c.status) : "exact"));
        Harness h;
        const Instant end = t0.advanced(600);
        BlockSession stored = sessionEnding(end, SessionMode::strict);
        // A stored state survives recovery, even while protection is back on.
        stored.state = SessionState::attentionRequired;
        // The stored groups were edited after the session started.
        h.storeDocument({workGroup()}, stored);
        const std::vector<std::string> sessionHosts = hostsOf(stored.group);
        h.blocker->forcedStatus = c.status;
        if (!c.status) {
            h.blocker->block = sessionHosts;
        }
        // The status is the file's as found; once written, the block decides.
        h.blocker->afterChange = [&](Op) { h.blocker->forcedStatus.reset(); };

        h.engine.recover(end.advanced(-c.secondsBeforeEnd));

        if (c.finished) {
            // Then a look that no block stayed behind.
            EXPECT_EQ(h.blocker->calls,
                      (std::vector<FakeBlockingEngine::Call>{{Op::remove, {}}, {Op::status, {}}}));
            EXPECT_FALSE(h.engine.activeSession());
            EXPECT_EQ(h.storedSession(), std::nullopt);
            EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
            EXPECT_EQ(h.sessionChanges, (std::vector<std::optional<BlockSession>>{std::nullopt}));
            continue;
        }
        std::vector<FakeBlockingEngine::Call> expected{{Op::status, sessionHosts}};
        if (c.applied) {
            expected.push_back({Op::apply, sessionHosts});
        }
        EXPECT_EQ(h.blocker->calls, expected);
        EXPECT_EQ(h.engine.activeSession(), stored);
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
        EXPECT_EQ(h.sessionChanges, (std::vector<std::optional<BlockSession>>{stored}));
        // Written back (the save leaves a state backup) with its state kept.
        EXPECT_EQ(h.storedSession(), stored);
        EXPECT_FALSE(std::filesystem::is_empty(h.store.stateBackupsFolder()));
    }
}

TEST(SessionEngineTests, RecoveryFailuresBecomeTheAttentionState) {
    Harness h;
    testing::writeTextFile(h.store.url(), "{");
    h.engine.recover(t0);
    EXPECT_EQ(h.engine.groups(), std::vector<DomainGroup>{DomainGroup::socialDistractions()});
    EXPECT_FALSE(h.engine.activeSession());
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
    ASSERT_TRUE(h.engine.lastError());
    EXPECT_EQ(h.engine.lastError()->rfind("Kestrelane data could not be read: ", 0), 0u);

    // The file reads again (restored), with no stored session: protection
    // off, the hosts file not examined, and the read's failure is over (it
    // said the file could not be read, which no longer holds).
    h.storeDocument({workGroup()}, std::nullopt);
    h.engine.recover(t0);
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
    EXPECT_EQ(h.engine.lastError(), std::nullopt);
    EXPECT_TRUE(h.blocker->calls.empty());

    struct Case {
        const char* name;
        DomainGroup group;
        std::optional<BlockingError> applyFailure;
        std::string message;
    };
    const Case cases[] = {
        {"prompt cancelled", workGroup(), BlockingError::authorizationCancelled(),
         cancelledMessage},
        {"edited by hand",
         {Uuid::random(), "G", {{Uuid::random(), "bad host!", true}}, true},
         std::nullopt,
         failure([] { DomainRules::expandedHosts({"bad host!"}); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness k;
        const BlockSession stored = sessionEnding(t0.advanced(600), SessionMode::flexible, c.group);
        k.storeDocument({workGroup()}, stored);
        if (c.applyFailure) {
            k.blocker->failNext(Op::apply, *c.applyFailure);
        }
        k.engine.recover(t0);

        BlockSession marked = stored;
        marked.state = SessionState::attentionRequired;
        EXPECT_EQ(k.engine.activeSession(), marked);
        EXPECT_EQ(k.storedSession(), marked);
        EXPECT_EQ(k.engine.protectionStatus(), ProtectionStatus::attentionRequired);
        EXPECT_EQ(k.engine.lastError(), c.message);
        EXPECT_TRUE(k.sessionChanges.empty());

        // A protection failure's message stays through a recovery that finds
        // no session: it was not mended.
        k.storeDocument({workGroup()}, std::nullopt);
        k.engine.recover(t0);
        EXPECT_EQ(k.engine.protectionStatus(), ProtectionStatus::off);
        EXPECT_EQ(k.engine.lastError(), c.message);
    }
}

// Names an earlier version stored ("www.com" for "www.www.com", the address
// "127.1") neither stop a session nor leave its other names open: each name
// is blocked as the domain editor lists it, and one that blocks nothing is
// left out.
TEST(SessionEngineTests, StoredNamesOfAnEarlierVersionAreBlockedAsListed) {
    const DomainGroup group{Uuid::random(),
                            "Earlier",
                            {{Uuid::random(), "www.com", true},
                             {Uuid::random(), "127.1", true},
                             {Uuid::random(), "www.news.com", true}},
                            true};
    const std::vector<std::string> blocked{"news.com", "www.news.com", "www.com", "www.www.com"};
    {
        SCOPED_TRACE("a start");
        Harness h;
        h.storeDocument({group}, std::nullopt);
        h.engine.loadPersistedState();
        h.engine.start(group, 1500, SessionMode::strict, t0);
        EXPECT_EQ(h.blocker->calls, (std::vector<FakeBlockingEngine::Call>{{Op::apply, blocked}}));
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
    }
    {
        SCOPED_TRACE("a strict session it started");
        Harness h;
        h.storeDocument({group}, sessionEnding(t0.advanced(600), SessionMode::strict, group));
        h.engine.recover(t0);
        EXPECT_EQ(h.blocker->calls, (std::vector<FakeBlockingEngine::Call>{{Op::status, blocked},
                                                                           {Op::apply, blocked}}));
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
    }
}

TEST(SessionEngineTests, LoadingTakesTheStoredStateWithoutTouchingTheHostsFile) {
    Harness h;
    const DomainGroup work = workGroup();
    const BlockSession expired = sessionEnding(t0.advanced(-3600), SessionMode::strict);
    h.storeDocument({work}, expired);

    h.engine.loadPersistedState();
    EXPECT_EQ(h.engine.groups(), std::vector<DomainGroup>{work});
    EXPECT_EQ(h.engine.group(work.id), work);
    EXPECT_EQ(h.engine.activeSession(), expired);
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
    EXPECT_EQ(h.engine.lastError(), std::nullopt);
    EXPECT_TRUE(h.blocker->calls.empty());
    EXPECT_TRUE(h.sessionChanges.empty());

    h.storeDocument({work}, std::nullopt);
    h.engine.loadPersistedState();
    EXPECT_FALSE(h.engine.activeSession());
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);

    Harness broken;
    testing::writeTextFile(broken.store.url(), R"({"schemaVersion": 3})");
    EXPECT_EQ(failure([&] { broken.engine.loadPersistedState(); }),
              "This data was created by unsupported schema version 3.");
    EXPECT_EQ(broken.engine.groups(), std::vector<DomainGroup>{DomainGroup::socialDistractions()});
    EXPECT_TRUE(broken.announced.empty());
}

TEST(SessionEngineTests, ReplacingGroupsIsRefusedOnlyWhileAStrictSessionIsStored) {
    struct Case {
        const char* name;
        std::optional<BlockSession> stored;
        bool refused;
    };
    const Case cases[] = {
        {"no session", std::nullopt, false},
        {"flexible, running", sessionEnding(t0.advanced(600), SessionMode::flexible), false},
        {"strict, running", sessionEnding(t0.advanced(600), SessionMode::strict), true},
        {"strict, ended an hour ago", sessionEnding(t0.advanced(-3600), SessionMode::strict), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const DomainGroup work = workGroup();
        h.storeDocument({work}, c.stored);
        h.engine.loadPersistedState();
        const std::string before = h.fileText();
        DomainGroup edited = work;
        edited.rules.push_back({Uuid::random(), "forum.com", true});

        EXPECT_EQ(failure([&] { h.engine.replaceGroups({edited}); }),
                  c.refused ? strictMessage : "(nothing thrown)");
        const PersistedState stored = h.store.load();
        if (c.refused) {
            EXPECT_EQ(h.fileText(), before);
            EXPECT_EQ(h.engine.groups(), std::vector<DomainGroup>{work});
        } else {
            EXPECT_EQ(stored.groups, std::vector<DomainGroup>{edited});
            EXPECT_EQ(h.engine.groups(), std::vector<DomainGroup>{edited});
            EXPECT_EQ(stored.activeSession, c.stored); // the session keeps its own copy
            EXPECT_EQ(stored.revision, 7);
        }
        EXPECT_TRUE(h.blocker->calls.empty());
    }
}

TEST(SessionEngineTests, EditingGroupsDuringAFlexibleSessionChangesOnlyLaterSessions) {
    Harness h;
    const DomainGroup work = workGroup();
    h.storeDocument({work}, std::nullopt);
    h.engine.recover(t0);
    h.engine.start(work, 600, SessionMode::flexible, t0);
    const BlockSession running = *h.engine.activeSession();

    DomainGroup edited = work;
    edited.rules[0].isEnabled = false;
    edited.rules.push_back({Uuid::random(), "forum.com", true});
    h.engine.replaceGroups({edited});
    EXPECT_EQ(h.engine.activeSession(), running);
    EXPECT_EQ(h.storedSession(), running);
    EXPECT_EQ(h.blocker->block, hostsOf(work));

    h.engine.endFlexible(t0.advanced(60));
    h.engine.start(*h.engine.group(edited.id), 600, SessionMode::flexible, t0.advanced(60));
    EXPECT_EQ(h.blocker->block,
              (std::vector<std::string>{"chat.com", "www.chat.com", "forum.com", "www.forum.com"}));
    EXPECT_EQ(h.store.load().groups, std::vector<DomainGroup>{edited});
}

TEST(SessionEngineTests, RetryingProtectionClearsTheErrorButKeepsTheSessionsState) {
    Harness h;
    const BlockSession stored = sessionEnding(t0.advanced(600), SessionMode::strict);
    h.storeDocument({workGroup()}, stored);
    h.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
    h.engine.recover(t0);
    ASSERT_EQ(h.engine.lastError(), cancelledMessage);
    const std::size_t changesBefore = h.sessionChanges.size();

    h.blocker->failNext(Op::apply, BlockingError::verificationFailed());
    h.engine.retryProtection();
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
    EXPECT_EQ(h.engine.lastError(), BlockingError::verificationFailed().message());

    h.engine.retryProtection();
    BlockSession marked = stored;
    marked.state = SessionState::attentionRequired;
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
    EXPECT_EQ(h.engine.lastError(), std::nullopt);
    EXPECT_EQ(h.engine.activeSession(), marked);
    EXPECT_EQ(h.storedSession(), marked);
    EXPECT_EQ(h.blocker->block, hostsOf(stored.group));
    // Retrying never asks for the status first and announces nothing.
    EXPECT_EQ(h.blocker->callsOf(Op::status).size(), 1u);
    EXPECT_EQ(h.sessionChanges.size(), changesBefore);
}

TEST(SessionEngineTests, StartStoresTheEnginesGroupsOnlyOnceTheyAreTheUsers) {
    const DomainGroup work = workGroup();
    DomainGroup edited = work;
    edited.name = "Deep work";
    const std::vector<DomainGroup> seeded{DomainGroup::socialDistractions()};

    struct Case {
        const char* name;
        std::vector<DomainGroup> storedGroups;
        std::function<void(SessionEngine&)> before;
        std::vector<DomainGroup> storedAfterStart;
    };
    const Case cases[] = {
        // The engine holds only its seeded default: the user's groups stay.
        {"nothing loaded", {work}, [](SessionEngine&) {}, {work}},
        {"nothing loaded, empty list", {}, [](SessionEngine&) {}, {}},
        {"loaded", {work}, [](SessionEngine& e) { e.loadPersistedState(); }, {work}},
        {"recovered", {work}, [](SessionEngine& e) { e.recover(t0); }, {work}},
        // Recovery shows the seeded group for an empty list; starting over it
        // then stores what the user saw.
        {"recovered, empty list", {}, [](SessionEngine& e) { e.recover(t0); }, seeded},
        {"replaced", {work}, [&](SessionEngine& e) { e.replaceGroups({edited}); }, {edited}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.storeDocument(c.storedGroups, std::nullopt);
        c.before(h.engine);
        h.engine.start(h.engine.groups().front(), 600, SessionMode::flexible, t0);
        const PersistedState stored = h.store.load();
        EXPECT_EQ(stored.groups, c.storedAfterStart);
        EXPECT_TRUE(stored.activeSession);
        EXPECT_EQ(stored.revision, 7);
    }
}

// A finish that keeps failing at the end (a hosts file the helper refuses) is
// tried again less and less often, not at every heartbeat; each try could ask
// for approval.
TEST(SessionEngineTests, AFinishThatKeepsFailingIsRetriedLessAndLessOften) {
    const auto tickEverySecond = [](Harness& h, int from, int to) {
        std::vector<int> tries;
        for (int second = from; second <= to; ++second) {
            const std::size_t before = h.blocker->callsOf(Op::remove).size();
            h.engine.tick(t0.advanced(second));
            if (h.blocker->callsOf(Op::remove).size() > before) {
                tries.push_back(second);
            }
        }
        return tries;
    };
    Harness h;
    h.engine.start(workGroup(), 60, SessionMode::strict, t0);
    EXPECT_EQ(h.engine.nextTickDue(), t0.advanced(60));
    h.blocker->failAlways(Op::remove, BlockingError::writeFailed("too large"));

    // Over twenty minutes after the end: the waits double from one second
    // (one heartbeat) up to five minutes.
    EXPECT_EQ(tickEverySecond(h, 0, 60 + 1200),
              (std::vector<int>{60, 61, 63, 67, 75, 91, 123, 187, 315, 571, 871, 1171}));
    EXPECT_EQ(h.engine.nextTickDue(), t0.advanced(1471));
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);

    // Whatever the user asks for starts again from one heartbeat.
    struct Case {
        const char* name;
        std::function<void(SessionEngine&, Instant)> ask;
    };
    const Case cases[] = {
        {"reapply protection", [](SessionEngine& e, Instant) { e.retryProtection(); }},
        {"end the session",
         [](SessionEngine& e, Instant now) { EXPECT_THROW(e.endFlexible(now), BlockingError); }},
        {"recover", [](SessionEngine& e, Instant now) { e.recover(now); }},
    };
    EXPECT_TRUE(tickEverySecond(h, 1261, 1300).empty());
    int now = 1300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.ask(h.engine, t0.advanced(now));
        EXPECT_EQ(tickEverySecond(h, now + 1, now + 4),
                  (std::vector<int>{now + 1, now + 2, now + 4}));
        now += 5;
    }

    // Once a finish works, the session is over.
    h.blocker->succeed(Op::remove);
    h.engine.recover(t0.advanced(now));
    EXPECT_FALSE(h.engine.activeSession());
    EXPECT_EQ(h.engine.nextTickDue(), std::nullopt);
}

// The block of a running session removed or changed by hand (or the file made
// unreadable) shows as the attention state, without writing anything.
TEST(SessionEngineTests, CheckingProtectionNoticesABlockGoneFromTheHostsFile) {
    const DomainGroup group = workGroup();
    struct Case {
        const char* name;
        std::function<void(FakeBlockingEngine&)> edit;
        bool missing;
    };
    const Case cases[] = {
        {"untouched", [](FakeBlockingEngine&) {}, false},
        {"block removed", [](FakeBlockingEngine& b) { b.block.reset(); }, true},
        {"other hosts", [](FakeBlockingEngine& b) { b.block->push_back("other.com"); }, true},
        {"unreadable", [](FakeBlockingEngine& b) { b.forcedStatus = BlockingStatus::unreadable; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.engine.start(group, 600, SessionMode::strict, t0);
        const BlockSession session = *h.engine.activeSession();
        c.edit(*h.blocker);
        const std::size_t writes = h.blocker->calls.size();

        h.engine.checkProtection(t0);
        EXPECT_EQ(h.blocker->callsOf(Op::status).size(), 1u);
        EXPECT_EQ(h.blocker->calls.size(), writes + 1);
        if (!c.missing) {
            EXPECT_EQ(h.seen(), (Seen{session, ProtectionStatus::active, std::nullopt}));
            continue;
        }
        BlockSession marked = session;
        marked.state = SessionState::attentionRequired;
        EXPECT_EQ(h.seen(), (Seen{marked, ProtectionStatus::attentionRequired,
                                  SessionEngine::blockMissingMessage}));
        EXPECT_EQ(h.storedSession(), marked);
        // Looked at again for the block: still not there, nothing written.
        h.engine.checkProtection(t0);
        EXPECT_EQ(h.blocker->callsOf(Op::status).size(), 2u);
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
        EXPECT_EQ(h.blocker->calls.size(), writes + 2);

        h.blocker->forcedStatus.reset();
        h.engine.retryProtection();
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
        EXPECT_EQ(h.engine.lastError(), std::nullopt);
        EXPECT_EQ(h.blocker->block, hostsOf(group));
    }

    // Without a session there is nothing to look at.
    Harness idle;
    idle.engine.checkProtection(t0);
    EXPECT_TRUE(idle.blocker->calls.empty());
    EXPECT_TRUE(idle.announced.empty());
}

// The other program on the same state file and hosts file: its engine starts,
// ends and changes sessions; this one takes up what it finds stored, asking
// for no write of its own.
TEST(SessionEngineTests, FollowingTheStoredSessionTakesUpWhatTheOtherProgramDid) {
    const DomainGroup group = workGroup();
    Harness h;
    h.storeDocument({group}, std::nullopt);
    h.engine.recover(t0);
    SessionEngine other(LocalStore(h.store.url()), h.blocker);
    other.loadPersistedState();
    const auto ownCalls = [&] { return h.blocker->calls.size(); };

    // Nothing stored, nothing changed: nothing announced.
    h.announced.clear();
    h.engine.followStoredSession(t0);
    EXPECT_TRUE(h.announced.empty());

    // Started by the other program, whose block is already written.
    other.start(group, 600, SessionMode::flexible, t0);
    const BlockSession started = *other.activeSession();
    std::size_t calls = ownCalls();
    h.engine.followStoredSession(t0);
    EXPECT_EQ(h.seen(), (Seen{started, ProtectionStatus::active, std::nullopt}));
    EXPECT_EQ(h.sessionChanges.back(), started);
    EXPECT_EQ(h.blocker->callsOf(Op::apply).size(), 1u); // the other program's
    EXPECT_EQ(ownCalls(), calls + 1);                    // one look, no write

    // Its end time moved: followed, this engine's attention state kept.
    h.blocker->block.reset();
    h.engine.checkProtection(t0);
    ASSERT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
    LocalStore(h.store.url()).updateAtomically([](PersistedState& state) {
        state.activeSession->endsAt = t0.advanced(120);
        state.activeSession->state = SessionState::active;
    });
    const std::size_t changes = h.sessionChanges.size();
    h.engine.followStoredSession(t0);
    ASSERT_TRUE(h.engine.activeSession());
    EXPECT_EQ(h.engine.activeSession()->endsAt, t0.advanced(120));
    EXPECT_EQ(h.engine.activeSession()->state, SessionState::attentionRequired);
    EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
    EXPECT_EQ(h.sessionChanges.size(), changes);
    EXPECT_EQ(h.engine.nextTickDue(), t0.advanced(120));

    // Ended by the other program: dropped, without a removal of its own.
    h.blocker->block = hostsOf(group);
    other.endFlexible(t0.advanced(60));
    const std::size_t removals = h.blocker->callsOf(Op::remove).size();
    h.engine.followStoredSession(t0);
    EXPECT_EQ(h.seen(), (Seen{std::nullopt, ProtectionStatus::off, std::nullopt}));
    EXPECT_EQ(h.sessionChanges.back(), std::nullopt);
    EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), removals);

    // Stored while the other program's prompt is still open: shown, not yet
    // in force, and in force once the block is written.
    h.blocker->duringCall = [&](Op operation) {
        if (operation == Op::apply) {
            h.engine.followStoredSession(t0.advanced(100));
        }
    };
    other.start(group, 600, SessionMode::strict, t0.advanced(100));
    h.blocker->duringCall = nullptr;
    const BlockSession strict = *other.activeSession();
    EXPECT_EQ(h.seen(), (Seen{strict, ProtectionStatus::off, std::nullopt}));
    EXPECT_EQ(h.engine.nextTickDue(), strict.endsAt);
    h.engine.checkProtection(t0.advanced(101));
    EXPECT_EQ(h.seen(), (Seen{strict, ProtectionStatus::active, std::nullopt}));

    // An unreadable file changes nothing.
    testing::writeTextFile(h.store.url(), "{");
    h.announced.clear();
    h.engine.followStoredSession(t0);
    EXPECT_TRUE(h.announced.empty());
    EXPECT_EQ(h.seen(), (Seen{strict, ProtectionStatus::active, std::nullopt}));

    // Replaced by another session between two looks: the new one is shown.
    const BlockSession replacing = sessionEnding(t0.advanced(900), SessionMode::flexible, group);
    h.storeDocument({group}, replacing);
    h.engine.followStoredSession(t0);
    EXPECT_EQ(h.seen(), (Seen{replacing, ProtectionStatus::active, std::nullopt}));
    EXPECT_EQ(h.sessionChanges.back(), replacing);
    EXPECT_EQ(h.sessionChanges[h.sessionChanges.size() - 2], std::nullopt);

    // Taken up after its end: the next tick finishes it.
    h.engine.tick(t0.advanced(900));
    EXPECT_EQ(h.seen(), (Seen{std::nullopt, ProtectionStatus::off, std::nullopt}));
    EXPECT_FALSE(h.storedSession());
    EXPECT_FALSE(h.blocker->block);
}

// Whatever writes the block (a start, a recovery, a reapply after a failure),
// the values announced while the write is under way say so and do not say
// that protection is in force; once written, it is.
TEST(SessionEngineTests, EveryWriteOfTheBlockIsAnnouncedAsApplyingAndNotAsInForce) {
    const DomainGroup group = workGroup();
    const BlockSession stored = sessionEnding(t0.advanced(600), SessionMode::strict, group);
    struct Case {
        const char* name;
        std::function<void(Harness&)> before;
        std::function<void(Harness&)> write;
    };
    const Case cases[] = {
        {"start", [&](Harness& h) { h.storeDocument({group}, std::nullopt); },
         [&](Harness& h) { h.engine.start(group, 600, SessionMode::flexible, t0); }},
        {"recovery", [&](Harness& h) { h.storeDocument({group}, stored); },
         [](Harness& h) { h.engine.recover(t0); }},
        {"recovery of a session in force",
         [&](Harness& h) {
             h.storeDocument({group}, stored);
             h.engine.recover(t0);
             h.blocker->block.reset();
         },
         [](Harness& h) { h.engine.recover(t0.advanced(1)); }},
        {"reapply",
         [&](Harness& h) {
             h.storeDocument({group}, stored);
             h.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
             h.engine.recover(t0);
             ASSERT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
         },
         [](Harness& h) { h.engine.retryProtection(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        c.before(h);
        std::vector<std::pair<ProtectionStatus, ProtectionWork>> told;
        const Subscription telling = h.engine.observe(
            [&] { told.emplace_back(h.engine.protectionStatus(), h.engine.protectionWork()); });
        int writes = 0;
        h.blocker->duringCall = [&](Op operation) {
            if (operation != Op::apply) {
                return;
            }
            ++writes;
            ASSERT_FALSE(told.empty());
            EXPECT_NE(told.back().first, ProtectionStatus::active);
            EXPECT_EQ(told.back().second, ProtectionWork::applying);
            EXPECT_TRUE(h.engine.activeSession());
        };
        c.write(h);
        EXPECT_EQ(writes, 1);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), std::pair(ProtectionStatus::active, ProtectionWork::none));
        EXPECT_EQ(h.blocker->block, hostsOf(group));
    }
}

// A session the other program stored while this engine runs (a tool killed
// as it started the root helper leaves one whose block was never written):
// its block is awaited from the session's start for a bounded time, then
// protection needs attention, from which a reapply writes the block.
TEST(SessionEngineTests, TheOtherProgramsBlockIsAwaitedForABoundedTime) {
    const double wait = SessionEngine::otherProgramBlockWait;
    const DomainGroup group = workGroup();
    struct Case {
        const char* name;
        // When the other program's session started, and when this engine
        // first looks, from t0.
        double startedAt;
        double seenAt;
        // When that program writes the block; none: never (it was killed).
        std::optional<double> writtenAt;
        // When the wait ends, from t0.
        double awaitedUntil;
    };
    const Case cases[] = {
        {"written within the wait", 0, 1, wait - 1, wait},
        {"written after the wait", 0, 1, wait + 60, wait},
        {"never written", 0, 1, std::nullopt, wait},
        {"never written, seen late", 0, wait + 30, std::nullopt, wait},
        // A clock set back since: the wait counts from the first look.
        {"started ahead of the clock", 1000, 1, std::nullopt, 1 + wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.storeDocument({group}, std::nullopt);
        h.engine.recover(t0);
        BlockSession theirs{Uuid::random(),      group,
                            SessionMode::strict, t0.advanced(c.startedAt),
                            t0.advanced(86'400), SessionState::active};
        h.storeDocument({group}, theirs);

        const Instant seenAt = t0.advanced(c.seenAt);
        const Instant awaitedUntil = t0.advanced(c.awaitedUntil);
        h.engine.followStoredSession(seenAt);
        ASSERT_TRUE(h.sessionChanges.back());
        EXPECT_EQ(h.sessionChanges.back()->id, theirs.id);
        if (seenAt >= awaitedUntil) {
            // Already past its time: needs attention at once.
            EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
            EXPECT_EQ(h.engine.lastError(), SessionEngine::otherProgramBlockMissingMessage);
            EXPECT_EQ(h.engine.protectionWork(), ProtectionWork::none);
            continue;
        }
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
        EXPECT_EQ(h.engine.protectionWork(), ProtectionWork::awaitingOtherProgram);
        EXPECT_EQ(h.engine.blockAwaitedUntil(), awaitedUntil);
        EXPECT_EQ(h.engine.lastError(), std::nullopt);

        // Just before the end of the wait, nothing has changed.
        h.engine.checkProtection(awaitedUntil.advanced(-1));
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::off);
        EXPECT_EQ(h.engine.protectionWork(), ProtectionWork::awaitingOtherProgram);

        if (c.writtenAt && t0.advanced(*c.writtenAt) < awaitedUntil) {
            h.blocker->block = hostsOf(group);
            h.engine.checkProtection(t0.advanced(*c.writtenAt));
            EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
            EXPECT_EQ(h.engine.protectionWork(), ProtectionWork::none);
            EXPECT_EQ(h.engine.blockAwaitedUntil(), std::nullopt);
            EXPECT_EQ(h.engine.lastError(), std::nullopt);
            EXPECT_EQ(h.blocker->callsOf(Op::apply).size(), 0u);
            continue;
        }
        h.engine.checkProtection(awaitedUntil);
        BlockSession marked = theirs;
        marked.state = SessionState::attentionRequired;
        EXPECT_EQ(h.seen(), (Seen{marked, ProtectionStatus::attentionRequired,
                                  SessionEngine::otherProgramBlockMissingMessage}));
        EXPECT_EQ(h.engine.protectionWork(), ProtectionWork::none);
        EXPECT_EQ(h.engine.blockAwaitedUntil(), std::nullopt);
        EXPECT_EQ(h.storedSession(), marked);
        // Nothing was written without the user asking.
        EXPECT_EQ(h.blocker->callsOf(Op::apply).size(), 0u);

        if (c.writtenAt) {
            // Written late: the block is found, and protection is active
            // without a write of this engine's.
            h.blocker->block = hostsOf(group);
            h.engine.checkProtection(t0.advanced(*c.writtenAt));
            EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
            EXPECT_EQ(h.engine.lastError(), std::nullopt);
            EXPECT_EQ(h.blocker->callsOf(Op::apply).size(), 0u);
            continue;
        }
        h.engine.retryProtection();
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::active);
        EXPECT_EQ(h.engine.lastError(), std::nullopt);
        EXPECT_EQ(h.blocker->block, hostsOf(group));
    }

    // Protection that needs attention for another reason (a write that was
    // refused) is not looked at: only a reapply mends it.
    {
        Harness h;
        h.storeDocument({group}, sessionEnding(t0.advanced(600), SessionMode::strict, group));
        h.blocker->failNext(Op::apply, BlockingError::authorizationCancelled());
        h.engine.recover(t0);
        ASSERT_EQ(h.engine.lastError(), cancelledMessage);
        EXPECT_FALSE(h.engine.missesItsBlock());
        h.blocker->block = hostsOf(group);
        const std::size_t calls = h.blocker->calls.size();
        h.engine.checkProtection(t0);
        EXPECT_EQ(h.blocker->calls.size(), calls);
        EXPECT_EQ(h.engine.protectionStatus(), ProtectionStatus::attentionRequired);
    }

    // Ended by the other program while its block is awaited: nothing is
    // awaited any more, and nothing needs attention.
    Harness h;
    h.storeDocument({group}, std::nullopt);
    h.engine.recover(t0);
    h.storeDocument({group}, BlockSession{Uuid::random(), group, SessionMode::flexible, t0,
                                          t0.advanced(600), SessionState::active});
    h.engine.followStoredSession(t0);
    ASSERT_EQ(h.engine.protectionWork(), ProtectionWork::awaitingOtherProgram);
    h.storeDocument({group}, std::nullopt);
    h.engine.followStoredSession(t0.advanced(wait));
    EXPECT_EQ(h.seen(), (Seen{std::nullopt, ProtectionStatus::off, std::nullopt}));
    EXPECT_EQ(h.engine.protectionWork(), ProtectionWork::none);
    EXPECT_EQ(h.engine.blockAwaitedUntil(), std::nullopt);
}

// A block in the hosts file while no session runs. The block of a session
// this engine ran or followed is an ended session's once that session may end
// (flexible, or past its end), and is removed unasked, once; any other block
// (one this engine never knew, a strict session's taken out of the file
// before its end, a failed start's) stays for the user to remove.
TEST(SessionEngineTests, ABlockLeftWithoutASessionIsRemovedOnlyWhenItsSessionHasEnded) {
    const DomainGroup group = workGroup();
    const auto takenOutByHand = [](Harness& h) {
        h.store.updateAtomically([](PersistedState& state) { state.activeSession.reset(); });
    };
    const auto startThenTakeOut = [&](SessionMode mode) {
        return [&, mode](Harness& h) {
            h.engine.start(group, 600, mode, t0);
            takenOutByHand(h);
            h.engine.followStoredSession(t0.advanced(10));
        };
    };
    struct Case {
        const char* name;
        // Leaves no session running and the block in the hosts file.
        std::function<void(Harness&)> before;
        double lookAfter; // seconds after t0
        bool removed;
        // Whether the look is due although the hosts file did not change:
        // after a session went.
        bool dueUnchanged = true;
    };
    const Case cases[] = {
        {"a block this engine never knew", [&](Harness& h) { h.blocker->block = hostsOf(group); },
         10, false},
        {"a flexible session taken out of the state file", startThenTakeOut(SessionMode::flexible),
         10, true},
        {"a strict session taken out before its end", startThenTakeOut(SessionMode::strict), 10,
         false},
        {"a strict session taken out, looked at after its end",
         startThenTakeOut(SessionMode::strict), 600, true},
        {"the other program's session, ended before its block came",
         [&](Harness& h) {
             h.storeDocument({group}, BlockSession{Uuid::random(), group, SessionMode::flexible, t0,
                                                   t0.advanced(600), SessionState::active});
             h.engine.followStoredSession(t0);
             ASSERT_EQ(h.engine.protectionWork(), ProtectionWork::awaitingOtherProgram);
             takenOutByHand(h);
             h.engine.followStoredSession(t0.advanced(5));
             h.engine.checkLeftoverBlock(t0.advanced(5)); // nothing there yet
             EXPECT_FALSE(h.engine.holdsLeftoverBlock());
             h.blocker->block = hostsOf(group); // its helper was still waiting
         },
         10, true, false},
        {"another block after a flexible session went",
         [&](Harness& h) {
             startThenTakeOut(SessionMode::flexible)(h);
             h.blocker->block = std::vector<std::string>{"other.example"};
         },
         10, false},
        {"a start that failed once its block was written",
         [&](Harness& h) {
             h.blocker->duringCall = [&](Op op) {
                 if (op == Op::apply) {
                     h.blocker->block = hostsOf(group);
                 }
             };
             h.blocker->failNext(Op::apply, BlockingError::dnsRefreshFailed("no resolver"));
             EXPECT_THROW(h.engine.start(group, 600, SessionMode::flexible, t0), BlockingError);
             h.blocker->duringCall = nullptr;
         },
         10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.storeDocument({group}, std::nullopt);
        h.engine.recover(t0);
        c.before(h);
        ASSERT_FALSE(h.engine.activeSession());
        ASSERT_TRUE(h.blocker->block);
        const Instant lookAt = t0.advanced(c.lookAfter);
        EXPECT_EQ(h.engine.leftoverLookDue(lookAt), c.dueUnchanged);
        const std::size_t removals = h.blocker->callsOf(Op::remove).size();
        h.announced.clear();

        h.engine.checkLeftoverBlock(lookAt);

        EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), removals + (c.removed ? 1 : 0));
        EXPECT_EQ(h.blocker->block.has_value(), !c.removed);
        EXPECT_EQ(h.engine.holdsLeftoverBlock(), !c.removed);
        EXPECT_FALSE(h.announced.empty());
        EXPECT_FALSE(h.engine.leftoverLookDue(lookAt));
        EXPECT_FALSE(h.engine.activeSession());
        EXPECT_FALSE(h.storedSession());
    }

    // The strict session's block is looked at again at its end, and removed.
    Harness h;
    h.storeDocument({group}, std::nullopt);
    h.engine.recover(t0);
    startThenTakeOut(SessionMode::strict)(h);
    h.engine.checkLeftoverBlock(t0.advanced(10));
    ASSERT_TRUE(h.engine.holdsLeftoverBlock());
    EXPECT_EQ(h.engine.leftoverBlockEnds(), t0.advanced(600));
    EXPECT_FALSE(h.engine.leftoverLookDue(t0.advanced(599)));
    ASSERT_TRUE(h.engine.leftoverLookDue(t0.advanced(600)));
    h.engine.checkLeftoverBlock(t0.advanced(600));
    EXPECT_FALSE(h.blocker->block);
    EXPECT_FALSE(h.engine.holdsLeftoverBlock());
    EXPECT_EQ(h.engine.leftoverBlockEnds(), std::nullopt);
}

// The removal of an ended session's block is tried once: a failed one (a
// dismissed prompt) leaves the block to the user, and the next look asks for
// nothing.
TEST(SessionEngineTests, AFailedRemovalOfAnEndedSessionsBlockIsNotTriedAgain) {
    const DomainGroup group = workGroup();
    Harness h;
    h.storeDocument({group}, std::nullopt);
    h.engine.recover(t0);
    h.engine.start(group, 600, SessionMode::flexible, t0);
    h.store.updateAtomically([](PersistedState& state) { state.activeSession.reset(); });
    h.engine.followStoredSession(t0.advanced(10));
    h.blocker->failNext(Op::remove, BlockingError::authorizationCancelled());

    h.engine.checkLeftoverBlock(t0.advanced(10));
    EXPECT_TRUE(h.engine.holdsLeftoverBlock());
    EXPECT_EQ(h.engine.lastError(), std::nullopt);
    h.engine.checkLeftoverBlock(t0.advanced(20));
    EXPECT_TRUE(h.engine.holdsLeftoverBlock());
    EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), 1u);
}

// "Remove Block": the user's removal of a block no session holds. A session
// stored meanwhile owns the block, which stays, also where an ended session's
// block would be removed unasked; a state file that cannot say whether a
// session runs removes nothing.
TEST(SessionEngineTests, ALeftoverBlockIsKeptForASessionStoredMeanwhile) {
    const DomainGroup group = workGroup();
    Harness h;
    h.storeDocument({group}, std::nullopt);
    h.engine.recover(t0);
    h.blocker->block = hostsOf(group);
    h.engine.checkLeftoverBlock(t0);
    ASSERT_TRUE(h.engine.holdsLeftoverBlock());

    testing::writeTextFile(h.store.url(), "{");
    EXPECT_ANY_THROW(h.engine.removeLeftoverBlock(t0));
    EXPECT_TRUE(h.blocker->block);

    const BlockSession stored = sessionEnding(t0.advanced(600), SessionMode::strict, group);
    h.storeDocument({group}, stored);
    h.engine.removeLeftoverBlock(t0);
    EXPECT_TRUE(h.blocker->callsOf(Op::remove).empty());
    EXPECT_EQ(h.seen(), (Seen{stored, ProtectionStatus::active, std::nullopt}));
    EXPECT_FALSE(h.engine.holdsLeftoverBlock());

    h.storeDocument({group}, std::nullopt);
    h.engine.followStoredSession(t0.advanced(10));
    h.engine.checkLeftoverBlock(t0.advanced(10));
    ASSERT_TRUE(h.engine.holdsLeftoverBlock()); // a strict one, taken out early
    h.engine.removeLeftoverBlock(t0.advanced(10));
    EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), 1u);
    EXPECT_FALSE(h.blocker->block);
    EXPECT_FALSE(h.engine.holdsLeftoverBlock());

    // A flexible session went; the other program stored one of the same
    // group and wrote its block before this engine looked.
    h.engine.start(group, 600, SessionMode::flexible, t0.advanced(20));
    h.storeDocument({group}, std::nullopt);
    h.engine.followStoredSession(t0.advanced(30));
    const BlockSession theirs = sessionEnding(t0.advanced(900), SessionMode::flexible, group);
    h.storeDocument({group}, theirs);
    h.engine.checkLeftoverBlock(t0.advanced(30));
    EXPECT_EQ(h.blocker->callsOf(Op::remove).size(), 1u);
    EXPECT_EQ(h.seen(), (Seen{theirs, ProtectionStatus::active, std::nullopt}));
}

// An edit of the stored copy of a strict session does not weaken it here: an
// earlier end, a flexible mode or another group is not followed (a later end
// is), and the session ends at its own end.
TEST(SessionEngineTests, AStrictSessionIsNotWeakenedByAnEditOfItsStoredCopy) {
    const DomainGroup group = workGroup();
    DomainGroup emptied = group;
    emptied.rules.clear();
    struct Case {
        const char* name;
        SessionMode mode;
        std::function<void(BlockSession&)> edit;
        // What the engine's session then holds.
        double endsAfter;
        SessionMode followedMode;
        bool groupFollowed;
    };
    const Case cases[] = {
        {"strict, an earlier end", SessionMode::strict,
         [](BlockSession& s) { s.endsAt = t0.advanced(60); }, 600, SessionMode::strict, false},
        {"strict, a later end", SessionMode::strict,
         [](BlockSession& s) { s.endsAt = t0.advanced(900); }, 900, SessionMode::strict, false},
        {"strict, made flexible", SessionMode::strict,
         [](BlockSession& s) { s.mode = SessionMode::flexible; }, 600, SessionMode::strict, false},
        {"strict, its domains taken out", SessionMode::strict,
         [&](BlockSession& s) { s.group = emptied; }, 600, SessionMode::strict, false},
        {"flexible, an earlier end", SessionMode::flexible,
         [](BlockSession& s) { s.endsAt = t0.advanced(60); }, 60, SessionMode::flexible, false},
        {"flexible, made strict", SessionMode::flexible,
         [](BlockSession& s) { s.mode = SessionMode::strict; }, 600, SessionMode::strict, false},
        {"flexible, its domains taken out", SessionMode::flexible,
         [&](BlockSession& s) { s.group = emptied; }, 600, SessionMode::flexible, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.storeDocument({group}, std::nullopt);
        h.engine.recover(t0);
        h.engine.start(group, 600, c.mode, t0);
        h.store.updateAtomically([&](PersistedState& state) { c.edit(*state.activeSession); });

        h.engine.followStoredSession(t0.advanced(30));

        ASSERT_TRUE(h.engine.activeSession());
        const BlockSession& followed = *h.engine.activeSession();
        EXPECT_EQ(followed.endsAt, t0.advanced(c.endsAfter));
        EXPECT_EQ(followed.mode, c.followedMode);
        EXPECT_EQ(followed.group == emptied, c.groupFollowed);
        h.engine.tick(t0.advanced(60));
        EXPECT_EQ(h.engine.activeSession().has_value(), c.endsAfter > 60);
        EXPECT_EQ(h.blocker->block.has_value(), c.endsAfter > 60);
    }
}

} // namespace
} // namespace kestrelane
