#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/DataFileProblem.h"
#include "app/DerivedValues.h"
#include "app/DomainEditorPage.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/ProtectionStatusLine.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/blocking/BlockingEngine.h"
#include "core/blocking/HostsDocument.h"
#include "core/model/FocusTask.h"
#include "core/store/LocalStore.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"
#include "tests/testing/OddFiles.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <set>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::ActionScene;
using testing::AppFixture;
using testing::await;
using testing::makeTask;
using testing::readTextFile;
using testing::waitUntil;
using testing::writeTextFile;

const std::string strictLocked = "Strict sessions cannot be ended before their timer expires.";

DomainRule rule(const char* domain, bool enabled = true) {
    return DomainRule{.id = Uuid::random(), .domain = domain, .isEnabled = enabled};
}

// "Work" first, so recovery selects it; the seeded group second.
struct Groups {
    DomainGroup work{.name = "Work", .rules = {rule("news.example"), rule("mail.example")}};
    DomainGroup social = DomainGroup::socialDistractions();

    PersistedState state() const {
        PersistedState state = PersistedState::initial();
        state.groups = {work, social};
        return state;
    }
};

// A strict session written into the file behind the model's back.
void storeStrictSession(const ActionScene& scene, Instant endsAt) {
    LocalStore(scene.fixture.stateFile()).updateAtomically([&](PersistedState& state) {
        state.activeSession = BlockSession{.group = DomainGroup::socialDistractions(),
                                           .mode = SessionMode::strict,
                                           .startedAt = endsAt.advanced(-3600),
                                           .endsAt = endsAt};
    });
}

// A backup file of another run: its own tasks, revision and groups.
struct Backup {
    DomainGroup reading{.name = "Reading", .rules = {rule("feeds.example")}};
    DomainGroup games{.name = "Games", .rules = {rule("play.example")}};
    FocusTask task = makeTask("From the backup", LocalDay{2026, 12, 14}, AppFixture::start());

    PersistedState state() const {
        PersistedState state = PersistedState::initial();
        state.groups = {reading, games};
        state.tasks = {task};
        state.revision = 41;
        return state;
    }
    static void write(const fs::path& file, const PersistedState& state) {
        LocalStore(file).save(state);
    }
};

// ---- Blocking sessions --------------------------------------------------------

TEST(AppBlockingActions, StartRunsTheSelectedGroupForTheChosenLength) {
    struct Case {
        const char* name;
        DurationChoice choice;
        std::int64_t customMinutes;
        SessionMode mode;
        double length;
    };
    const std::vector<Case> cases{
        {"a custom minute", DurationChoice::custom, 1, SessionMode::flexible, 60},
        {"four hours, strict", DurationChoice::fourHours, 90, SessionMode::strict, 4 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Groups groups;
        ActionScene scene(groups.state());
        scene.model->setDurationChoice(c.choice);
        scene.model->setCustomMinutes(c.customMinutes);
        scene.model->setSelectedMode(c.mode);
        const Instant now = scene.later();

        await(scene.model->blocking().startSession());

        EXPECT_FALSE(scene.model->published().editorError());
        EXPECT_EQ(scene.model->published().now(), now);
        const auto& session = scene.model->published().blockingSessions().activeSession;
        ASSERT_TRUE(session);
        EXPECT_EQ(session->group, groups.work);
        EXPECT_EQ(session->mode, c.mode);
        EXPECT_EQ(session->startedAt, now);
        EXPECT_EQ(session->endsAt.secondsSince(session->startedAt), c.length);
        EXPECT_EQ(scene.model->published().blockingSessions().protectionStatus,
                  ProtectionStatus::active);
        EXPECT_NE(scene.fixture.hostsText().find("127.0.0.1 www.news.example"), std::string::npos);
        EXPECT_EQ(scene.stored().activeSession, session);
    }
}

TEST(AppBlockingActions, AFailedStartShowsWhyAndLeavesNoSession) {
    struct Case {
        const char* name;
        std::function<void(ActionScene&)> arrange;
        std::string error;
    };
    const std::vector<Case> cases{
        {"a custom length of no minutes",
         [](ActionScene& scene) {
             scene.model->setDurationChoice(DurationChoice::custom);
             scene.model->setCustomMinutes(0);
         },
         "Choose a duration of at least one minute."},
        {"a group without an enabled domain",
         [](ActionScene& scene) {
             for (const DomainRule& r : scene.model->derived().selectedGroup().rules) {
                 await(scene.model->blocking().setRuleEnabled(r, false));
             }
         },
         "Enable at least one domain before starting."},
        {"the hosts file cannot be written",
         [](ActionScene& scene) { scene.fixture.runner->setFailure("disk full"); },
         // The fake failed before writing: nothing to roll back.
         BlockingError::writeFailed("disk full").message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(Groups().state());
        c.arrange(scene);
        const std::string hosts = scene.fixture.hostsText();

        await(scene.model->blocking().startSession());

        EXPECT_EQ(scene.model->published().editorError(), c.error);
        EXPECT_FALSE(scene.model->published().blockingSessions().activeSession);
        EXPECT_EQ(scene.model->published().blockingSessions().protectionStatus,
                  ProtectionStatus::off);
        EXPECT_FALSE(scene.stored().activeSession);
        EXPECT_EQ(scene.fixture.hostsText(), hosts);
    }
}

// An old comment that holds the marker's text blocks every change. The
// alert, and the status line when protection is applied again, name the
// file, the line and what it holds, so the user can mend it.
TEST(AppBlockingActions, MalformedMarkersAreShownWithTheirFileAndLine) {
    ActionScene scene(Groups().state());
    const fs::path& hosts = scene.fixture.hostsFile;
    const std::string comment = "# old note: " + std::string(HostsDocument::beginMarker);
    const std::string clean = scene.fixture.hostsText();
    writeTextFile(hosts, clean + comment + "\n");
    const auto where = [&](int line) {
        return "Kestrelane found malformed managed markers and left the hosts file unchanged.\n" +
               hosts.string() + ", line " + std::to_string(line) + ": " + comment;
    };

    await(scene.model->blocking().startSession());
    EXPECT_EQ(scene.model->published().editorError(), where(3));
    EXPECT_FALSE(scene.model->published().blockingSessions().activeSession);
    EXPECT_EQ(scene.fixture.runner->calls(), 0);

    // Mended, blocking starts; the line comes back after the block.
    writeTextFile(hosts, clean);
    scene.model->dismissError();
    await(scene.model->blocking().startSession());
    ASSERT_EQ(scene.model->published().blockingSessions().protectionStatus,
              ProtectionStatus::active);
    const std::string blocked = scene.fixture.hostsText();
    writeTextFile(hosts, blocked + comment + "\n");
    await(scene.model->blocking().retryProtection());
    const auto lines = std::count(blocked.begin(), blocked.end(), '\n');
    EXPECT_EQ(scene.model->published().protectionError(), where(static_cast<int>(lines) + 1));
    EXPECT_EQ(scene.model->published().blockingSessions().protectionStatus,
              ProtectionStatus::attentionRequired);
}

TEST(AppBlockingActions, ASecondStartIsRefusedAndTheFirstSessionRuns) {
    ActionScene scene(Groups().state());
    await(scene.model->blocking().startSession());
    const auto first = scene.model->published().blockingSessions().activeSession;
    ASSERT_TRUE(first);

    await(scene.model->blocking().startSession());

    EXPECT_EQ(scene.model->published().editorError(), "A focus session is already active.");
    EXPECT_EQ(scene.model->published().blockingSessions().activeSession, first);
    EXPECT_EQ(scene.stored().activeSession, first);
}

TEST(AppBlockingActions, EndFlexibleEndsOnlyWhatItsModeAllows) {
    struct Case {
        const char* name;
        std::optional<SessionMode> running;
        std::optional<std::string> error;
        bool stillRunning;
    };
    const std::vector<Case> cases{
        {"a flexible session", SessionMode::flexible, std::nullopt, false},
        {"a strict session before its end", SessionMode::strict, strictLocked, true},
        {"no session", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(Groups().state());
        if (c.running) {
            scene.model->setSelectedMode(*c.running);
            await(scene.model->blocking().startSession());
            ASSERT_TRUE(scene.model->published().blockingSessions().activeSession);
        }
        const Instant now = scene.later();

        await(scene.model->blocking().endFlexible());

        EXPECT_EQ(scene.model->published().editorError(), c.error);
        EXPECT_EQ(scene.model->published().now(), now);
        EXPECT_EQ(scene.model->published().blockingSessions().activeSession.has_value(),
                  c.stillRunning);
        EXPECT_EQ(scene.stored().activeSession.has_value(), c.stillRunning);
        EXPECT_EQ(scene.fixture.hostsText().find("news.example") != std::string::npos,
                  c.stillRunning);
    }
}

// ---- Domains ----------------------------------------------------------------

TEST(AppBlockingActions, AddDomainAppendsTheNormalizedDomainToTheSelectedGroup) {
    struct Case {
        const char* name;
        const char* input;
        std::optional<std::string> added; // none: refused with `error`
        std::string error;
    };
    const std::vector<Case> cases{
        {"a new domain", "  HTTPS://WWW.Video.Example/watch?v=1 ", "video.example", ""},
        {"a domain of another group", "facebook.com", "facebook.com", ""},
        {"a duplicate once normalized", "http://WWW.NEWS.example", std::nullopt,
         "That domain is already in this group."},
        {"only white space", " \t ", std::nullopt, "Enter a domain such as example.com."},
        {"an IP address", "127.0.0.1", std::nullopt, "Enter a domain name, not an IP address."},
        {"credentials", "https://user:secret@video.example", std::nullopt,
         "Credentials are not allowed in a blocked address."},
        {"an internationalised name", "https://www.M\u00DCnchen.de/", "xn--mnchen-3ya.de", ""},
        {"a name that is not valid in any script", "m\u00FCnchen..de", std::nullopt,
         "That domain is not valid."},
        {"a second www.", "www.www.com", "www.com", ""},
        {"a lookalike", "\u0430\u0440\u0440\u04CF\u0435.com", "xn--80ak6aa92e.com", ""},
        {"the lookalike in ASCII", "xn--80ak6aa92e.com", "xn--80ak6aa92e.com", ""},
        {"an encoding of no name", "xn--zz.com", std::nullopt,
         "The xn-- part of that domain does not encode a valid name."},
        {"a short address", "127.1", std::nullopt, "Enter a domain name, not an IP address."},
        {"a hexadecimal address", "0x7f.0.0.1", std::nullopt,
         "Enter a domain name, not an IP address."},
        {"an emoji", "\U0001F4A9.la", std::nullopt,
         "That domain holds a character that domain names cannot hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Groups groups;
        ActionScene scene(groups.state());
        ASSERT_EQ(scene.model->published().selectedGroupID(), groups.work.id);
        scene.model->setDomainInput(c.input);
        testing::published(*scene.model).setEditorError("An earlier failure");
        const Instant now = scene.later();

        await(scene.model->blocking().addDomain());

        EXPECT_EQ(scene.model->published().now(), now);
        const std::vector<DomainGroup> stored = scene.stored().groups;
        EXPECT_EQ(scene.model->published().blockingSessions().groups, stored);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[1], groups.social);
        if (!c.added) {
            EXPECT_EQ(scene.model->published().editorError(), c.error);
            EXPECT_EQ(stored[0], groups.work);
            EXPECT_EQ(scene.model->published().domainInput(), c.input);
            continue;
        }
        EXPECT_FALSE(scene.model->published().editorError());
        EXPECT_EQ(scene.model->published().domainInput(), "");
        ASSERT_EQ(stored[0].rules.size(), 3u);
        EXPECT_EQ(std::vector(stored[0].rules.begin(), stored[0].rules.begin() + 2),
                  groups.work.rules);
        EXPECT_EQ(stored[0].rules[2].domain, *c.added);
        EXPECT_TRUE(stored[0].rules[2].isEnabled);
    }
}

// The name the list shows for a typed domain is the one the block holds,
// with its "www." form. Names the group kept from an earlier version are
// listed as stored, with what they read as: one that blocks nothing leaves
// the rest of the group blocked.
TEST(AppBlockingActions, TheListShowsWhatTheBlockHolds) {
    struct Case {
        const char* typed;
        QString shown;
        std::set<std::string> blocked;
    };
    const std::vector<Case> cases{
        {"www.www.com", QStringLiteral("www.com"), {"www.com", "www.www.com"}},
        {"www.www.example.com", QStringLiteral("example.com"), {"example.com", "www.example.com"}},
        {"https://WWW.www.M\u00FCnchen.de/",
         QStringLiteral("münchen.de (xn--mnchen-3ya.de)"),
         {"xn--mnchen-3ya.de", "www.xn--mnchen-3ya.de"}},
        {"\u0430\u0440\u0440\u04CF\u0435.com",
         QStringLiteral("xn--80ak6aa92e.com"),
         {"xn--80ak6aa92e.com", "www.xn--80ak6aa92e.com"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Groups groups;
        // As an earlier version stored "127.1" and "www.www.old.example".
        groups.work.rules = {rule("127.1"), rule("www.old.example")};
        ActionScene scene(groups.state());
        scene.model->setDomainInput(c.typed);
        await(scene.model->blocking().addDomain());
        ASSERT_FALSE(scene.model->published().editorError());

        const DomainGroup& shown = scene.model->derived().selectedGroup();
        ASSERT_EQ(shown.rules.size(), 3u);
        const std::vector<DomainRow> rows = domainRows(shown, {});
        EXPECT_EQ(rows[1].text, QStringLiteral("www.old.example"));
        EXPECT_EQ(rows[1].note, QStringLiteral("read as old.example"));
        EXPECT_EQ(rows[2].text, c.shown);
        EXPECT_EQ(rows[2].note, QString());
        await(scene.model->blocking().startSession());

        EXPECT_FALSE(scene.model->published().editorError());
        EXPECT_EQ(scene.model->published().blockingSessions().protectionStatus,
                  ProtectionStatus::active);
        std::set<std::string> blocked = c.blocked;
        blocked.insert({"old.example", "www.old.example"});
        EXPECT_EQ(HostsDocument(scene.fixture.hostsText()).managedHosts(), blocked);

        scene.model->setDomainInput("old.example");
        await(scene.model->blocking().addDomain());
        EXPECT_EQ(scene.model->published().editorError(), "That domain is already in this group.");
    }
}

TEST(AppBlockingActions, SwitchingAndRemovingARuleChangesOneRuleOfTheSelectedGroup) {
    const Groups groups;
    const DomainRule news = groups.work.rules[0];
    const DomainRule mail = groups.work.rules[1];
    struct Case {
        const char* name;
        std::function<QFuture<void>(AppModel&)> act;
        std::vector<DomainRule> rules;
    };
    const std::vector<Case> cases{
        {"switch one off",
         [&](AppModel& m) { return m.blocking().setRuleEnabled(news, false); },
         {DomainRule{news.id, news.domain, false}, mail}},
        {"switch it on again",
         [&](AppModel& m) { return m.blocking().setRuleEnabled(news, true); },
         {news, mail}},
        {"remove one", [&](AppModel& m) { return m.blocking().removeRule(news); }, {mail}},
        {"a rule that is no longer there",
         [&](AppModel& m) { return m.blocking().setRuleEnabled(rule("gone.example"), false); },
         {news, mail}},
        {"remove a rule that is no longer there",
         [&](AppModel& m) { return m.blocking().removeRule(rule("gone.example")); },
         {news, mail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(groups.state());
        // Only a successful add clears an earlier message.
        testing::published(*scene.model).setEditorError("An earlier failure");
        const Instant now = scene.later();

        await(c.act(*scene.model));

        EXPECT_EQ(scene.model->published().now(), now);
        EXPECT_EQ(scene.model->published().editorError(), "An earlier failure");
        const std::vector<DomainGroup> stored = scene.stored().groups;
        EXPECT_EQ(scene.model->published().blockingSessions().groups, stored);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].rules, c.rules);
        EXPECT_EQ(stored[1], groups.social);
    }
}

TEST(AppBlockingActions, AStrictStoredSessionRefusesGroupEdits) {
    const Groups groups;
    using Act = std::function<QFuture<void>(AppModel&)>;
    const std::vector<std::pair<const char*, Act>> edits{
        {"add", [](AppModel& m) { return m.blocking().addDomain(); }},
        {"switch off",
         [&](AppModel& m) { return m.blocking().setRuleEnabled(groups.work.rules[0], false); }},
        {"remove", [&](AppModel& m) { return m.blocking().removeRule(groups.work.rules[0]); }},
    };
    for (const double endsIn : {3600.0, -60.0}) {
        for (const auto& [name, act] : edits) {
            SCOPED_TRACE(std::string(name) + (endsIn > 0 ? ", running" : ", past its end"));
            ActionScene scene(groups.state());
            storeStrictSession(scene, scene.fixture.clock.now().advanced(endsIn));
            scene.model->setDomainInput("video.example");

            await(act(*scene.model));

            EXPECT_EQ(scene.model->published().editorError(), strictLocked);
            EXPECT_EQ(scene.stored().groups, groups.state().groups);
            EXPECT_EQ(scene.model->published().blockingSessions().groups, groups.state().groups);
            EXPECT_EQ(scene.model->published().domainInput(), "video.example");
        }
    }
}

TEST(AppBlockingActions, DomainEditsOfAGroupThatIsGoneDoNothing) {
    const Groups groups;
    ActionScene scene(groups.state());
    const Backup backup;
    const fs::path file = scene.fixture.folder / "Backup.json";
    Backup::write(file, backup.state());
    scene.model->setDomainInput("video.example");

    // Asked for "Work", which the restore ahead of them takes away.
    auto restored = scene.model->backups().restoreBackup(file);
    auto added = scene.model->blocking().addDomain();
    auto switched = scene.model->blocking().setRuleEnabled(groups.work.rules[0], false);
    auto removed = scene.model->blocking().removeRule(groups.work.rules[0]);
    for (auto* future : {&restored, &added, &switched, &removed}) {
        await(*future);
    }

    EXPECT_FALSE(scene.model->published().editorError());
    EXPECT_EQ(scene.model->published().domainInput(), "video.example");
    EXPECT_EQ(scene.stored().groups, backup.state().groups);
    EXPECT_EQ(scene.model->published().blockingSessions().groups, backup.state().groups);
}

// ---- Backups ----------------------------------------------------------------

TEST(AppBlockingActions, ExportBackupCopiesTheStateFile) {
    ActionScene scene(Groups().state());
    const fs::path destination = scene.fixture.folder / "Chosen" / "Kestrelane Backup.json";
    const Instant now = scene.later();

    await(scene.model->backups().exportBackup(destination));

    EXPECT_EQ(scene.model->published().backupStatus().lastTransfer,
              "Exported \xC2\xB7 Kestrelane Backup.json");
    EXPECT_EQ(readTextFile(destination), readTextFile(scene.fixture.stateFile()));
    EXPECT_FALSE(scene.model->published().editorError());
    EXPECT_EQ(scene.model->published().now(), now);
}

TEST(AppBlockingActions, AFailedExportShowsWhyAndKeepsTheStatus) {
    struct Case {
        const char* name;
        std::function<void(ActionScene&)> arrange;
        std::optional<std::string> error; // none: a file error
    };
    const std::vector<Case> cases{
        {"the current file has a legacy schema",
         [](ActionScene& scene) {
             writeTextFile(scene.fixture.stateFile(), R"({"schemaVersion": 1, "groups": []})");
         },
         "This backup uses legacy schema 1 and cannot safely restore task history."},
        {"the destination cannot be written",
         [](ActionScene& scene) { writeTextFile(scene.fixture.folder / "Chosen", "a file"); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(Groups().state());
        c.arrange(scene);
        const std::string status = scene.model->published().backupStatus().text;

        await(scene.model->backups().exportBackup(scene.fixture.folder / "Chosen" / "Backup.json"));

        ASSERT_TRUE(scene.model->published().editorError());
        if (c.error) {
            EXPECT_EQ(scene.model->published().editorError(), c.error);
        }
        EXPECT_EQ(scene.model->published().backupStatus().text, status);
        EXPECT_FALSE(fs::exists(scene.fixture.folder / "Chosen" / "Backup.json"));
    }
}

TEST(AppBlockingActions, RestoreBackupPublishesTheRestoredTasksAndGroups) {
    const Backup backup; // at revision 41
    PersistedState current = Groups().state();
    current.revision = 85;
    ActionScene scene(current);
    const fs::path file = scene.fixture.folder / "Chosen" / "Old Backup.json";
    Backup::write(file, backup.state());
    const Instant now = scene.later();

    await(scene.model->backups().restoreBackup(file));

    EXPECT_FALSE(scene.model->published().editorError());
    EXPECT_EQ(scene.model->published().now(), now);
    EXPECT_EQ(scene.model->published().backupStatus().lastTransfer,
              "Restored \xC2\xB7 Old Backup.json");
    // A new revision, above every one before: none names two documents.
    EXPECT_EQ(scene.model->published().taskSnapshot().revision, 86);
    EXPECT_EQ(scene.stored().revision, 86);
    EXPECT_EQ(scene.model->derived().tasks(), std::vector{backup.task});
    EXPECT_EQ(scene.model->published().blockingSessions().groups, backup.state().groups);
    EXPECT_EQ(scene.model->published().selectedGroupID(), backup.reading.id);

    // The next domain edit builds on the restored groups, not the old ones.
    scene.model->setDomainInput("news.example");
    await(scene.model->blocking().addDomain());
    const std::vector<DomainGroup> stored = scene.stored().groups;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, backup.reading.id);
    ASSERT_EQ(stored[0].rules.size(), 2u);
    EXPECT_EQ(stored[0].rules[1].domain, "news.example");
    EXPECT_EQ(stored[1], backup.games);
    EXPECT_EQ(scene.stored().tasks, std::vector{backup.task});

    // The next change goes on from there.
    scene.model->setQuickTitle("After the restore");
    await(scene.model->tasks().addTask());
    EXPECT_FALSE(scene.model->published().editorError());
    EXPECT_EQ(scene.model->published().taskSnapshot().revision, 87);
    EXPECT_EQ(scene.stored().revision, 87);
}

TEST(AppBlockingActions, ARestoreLeavesTheRunningSessionAndItsBlockAlone) {
    for (const SessionMode mode : {SessionMode::flexible, SessionMode::strict}) {
        SCOPED_TRACE(mode == SessionMode::strict ? "strict" : "flexible");
        const Backup backup; // stored without a session
        ActionScene scene(Groups().state());
        scene.model->setSelectedMode(mode);
        await(scene.model->blocking().startSession());
        const auto running = scene.model->published().blockingSessions().activeSession;
        ASSERT_TRUE(running);
        const fs::path file = scene.fixture.folder / "Backup.json";
        Backup::write(file, backup.state());

        await(scene.model->backups().restoreBackup(file));

        EXPECT_FALSE(scene.model->published().editorError());
        EXPECT_EQ(scene.model->published().blockingSessions().groups, backup.state().groups);
        EXPECT_EQ(scene.model->derived().tasks(), std::vector{backup.task});
        EXPECT_EQ(scene.model->published().blockingSessions().activeSession, running);
        EXPECT_EQ(scene.stored().activeSession, running);
        EXPECT_EQ(scene.model->published().blockingSessions().protectionStatus,
                  ProtectionStatus::active);
        // Its block still goes when the session ends.
        scene.later(running->endsAt.secondsSince(scene.fixture.clock.now()) + 1);
        await(scene.model->heartbeat().beat());
        EXPECT_FALSE(scene.model->published().blockingSessions().activeSession);
        EXPECT_EQ(scene.fixture.hostsText().find("news.example"), std::string::npos);
    }
}

// Before, a restored file that held a session started it again: the block
// went back into the hosts file unasked, a strict session came back that only
// its end could stop, and "Restore State Backup" after "End Session" revived
// the session just ended (the newest state backup is the version before the
// end). A restore never starts, revives or ends a session.
TEST(AppBlockingActions, ARestoreRevivesNoSession) {
    struct Case {
        const char* name;
        SessionMode mode;
        const char* domain;
        // The way back taken over a damaged file after "End Session", rather
        // than "Restore Backup…" of a file saved during the session.
        bool afterEndSession;
    };
    const std::vector<Case> cases{
        {"a flexible session in a chosen file", SessionMode::flexible, "feeds.example", false},
        {"a strict session in a chosen file", SessionMode::strict, "feeds.example", false},
        {"a hand-edited block line in a chosen file", SessionMode::flexible,
         "feeds.example\n1.2.3.4 bank.example", false},
        {"the state backup from before End Session", SessionMode::flexible, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(Groups().state());
        fs::path file;
        if (c.afterEndSession) {
            await(scene.model->blocking().startSession());
            ASSERT_TRUE(scene.model->published().blockingSessions().activeSession);
            scene.later();
            await(scene.model->blocking().endFlexible());
            ASSERT_FALSE(scene.model->published().blockingSessions().activeSession);
            writeTextFile(scene.fixture.stateFile(), "this is not JSON");
            await(scene.model->heartbeat().beat());
            const auto& problem = scene.model->published().dataFileProblem();
            ASSERT_TRUE(problem && problem->latestStateBackup);
            file = problem->latestStateBackup->file;
            ASSERT_TRUE(LocalStore(file).load().activeSession) << "the backup holds the session";
        } else {
            PersistedState state = Backup().state();
            state.activeSession =
                BlockSession{.group = DomainGroup{.name = "Saved", .rules = {rule(c.domain)}},
                             .mode = c.mode,
                             .startedAt = scene.fixture.clock.now(),
                             .endsAt = scene.fixture.clock.now().advanced(3600)};
            file = scene.fixture.folder / "Saved during a session.json";
            Backup::write(file, state);
        }
        const int hostsWrites = scene.fixture.runner->calls();
        const std::string hosts = scene.fixture.hostsText();

        if (c.afterEndSession) {
            await(scene.model->backups().restoreLatestStateBackup());
        } else {
            await(scene.model->backups().restoreBackup(file));
        }

        EXPECT_FALSE(scene.model->published().editorError())
            << *scene.model->published().editorError();
        EXPECT_FALSE(scene.model->published().dataFileProblem());
        EXPECT_FALSE(scene.model->published().blockingSessions().activeSession);
        EXPECT_FALSE(scene.stored().activeSession);
        EXPECT_EQ(statusLineOf(*scene.model).caption.toStdString(), "Ready");
        EXPECT_EQ(scene.fixture.runner->calls(), hostsWrites) << "the hosts file was written";
        EXPECT_EQ(scene.fixture.hostsText(), hosts);
        // Nothing is left for a heartbeat to take up either.
        scene.later();
        await(scene.model->heartbeat().beat());
        EXPECT_FALSE(scene.model->published().blockingSessions().activeSession);
        EXPECT_EQ(scene.fixture.runner->calls(), hostsWrites);
    }
}

TEST(AppBlockingActions, ARefusedRestoreChangesNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> error; // none: a decoding error
    };
    const std::vector<Case> cases{
        {"schema 1", R"({"schemaVersion": 1, "groups": []})",
         "This backup uses legacy schema 1 and cannot safely restore task history."},
        {"schema 3", R"({"schemaVersion": 3, "revision": 99})",
         "This backup uses legacy schema 3 and cannot safely restore task history."},
        {"not JSON", "not a backup", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(Groups().state());
        scene.model->setQuickTitle("Written before");
        await(scene.model->tasks().addTask());
        const std::string stateBytes = readTextFile(scene.fixture.stateFile());
        const TaskStoreSnapshot snapshot = scene.model->published().taskSnapshot();
        const SessionEngineState engine = scene.model->published().blockingSessions();
        const std::string status = scene.model->published().backupStatus().text;
        const fs::path file = scene.fixture.folder / "Chosen.json";
        writeTextFile(file, c.bytes);

        await(scene.model->backups().restoreBackup(file));

        ASSERT_TRUE(scene.model->published().editorError());
        if (c.error) {
            EXPECT_EQ(scene.model->published().editorError(), c.error);
        }
        EXPECT_EQ(readTextFile(scene.fixture.stateFile()), stateBytes);
        EXPECT_EQ(scene.model->published().taskSnapshot(), snapshot);
        EXPECT_EQ(scene.model->published().blockingSessions(), engine);
        EXPECT_EQ(scene.model->published().backupStatus().text, status);
    }
}

// Before, restoring from a named pipe froze the core thread for good, and
// every later action waited behind it; a file too large was read whole.
TEST(AppBlockingActions, ARestoreFromAFileThatIsNotARegularOneOrTooLargeIsRefusedAtOnce) {
    for (const auto& c : testing::unreadableFileCases()) {
        SCOPED_TRACE(c.name);
        ActionScene scene(Groups().state());
        const std::string stateBytes = readTextFile(scene.fixture.stateFile());
        const std::string status = scene.model->published().backupStatus().text;
        const fs::path file = scene.fixture.folder / "Chosen.json";
        c.make(file);

        const auto outcome =
            testing::refusalOf([&] { await(scene.model->backups().restoreBackup(file)); }, c, file);

        EXPECT_FALSE(outcome.waited) << "the restore waited on the file";
        ASSERT_TRUE(scene.model->published().editorError());
        const std::string& error = *scene.model->published().editorError();
        EXPECT_TRUE(error.starts_with("Could not read \"" + file.string() + "\": ")) << error;
        EXPECT_TRUE(error.ends_with(c.reason)) << error;
        EXPECT_EQ(readTextFile(scene.fixture.stateFile()), stateBytes);
        EXPECT_EQ(scene.model->published().backupStatus().text, status);
        // The next action is carried out as usual.
        scene.model->setQuickTitle("Written after");
        await(scene.model->tasks().addTask());
        EXPECT_EQ(scene.stored().tasks.size(), 1u);
    }
}

// ---- Order of actions -----------------------------------------------------------

TEST(AppActionOrder, ActionsAskedBackToBackRunInTheOrderAsked) {
    ActionScene scene(Groups().state());

    scene.model->setDomainInput("first.example");
    auto first = scene.model->blocking().addDomain();
    scene.model->setDomainInput("second.example");
    auto second = scene.model->blocking().addDomain();
    auto started = scene.model->blocking().startSession();
    auto ended = scene.model->blocking().endFlexible();
    await(first);
    await(second);
    await(started);
    await(ended);

    const DomainGroup work = scene.stored().groups[0];
    ASSERT_EQ(work.rules.size(), 4u);
    EXPECT_EQ(work.rules[2].domain, "first.example");
    EXPECT_EQ(work.rules[3].domain, "second.example");
    EXPECT_FALSE(scene.model->published().editorError());
    EXPECT_FALSE(scene.model->published().blockingSessions().activeSession);
    EXPECT_EQ(scene.fixture.hostsText().find("news.example"), std::string::npos);
    EXPECT_EQ(scene.fixture.runner->calls(), 2);
}

TEST(AppActionOrder, AnActionAskedDuringAnAdministratorPromptRunsAfterIt) {
    ActionScene scene(Groups().state());
    scene.fixture.runner->setBlocking(true);
    auto started = scene.model->blocking().startSession();
    ASSERT_TRUE(waitUntil([&] { return scene.fixture.runner->waiting(); }));

    scene.model->setQuickTitle("Asked meanwhile");
    auto added = scene.model->tasks().addTask();
    bool timerFired = false;
    QTimer::singleShot(10, [&] { timerFired = true; });
    EXPECT_TRUE(waitUntil([&] { return timerFired; }));
    EXPECT_FALSE(added.isFinished());
    EXPECT_TRUE(scene.model->derived().tasks().empty());
    scene.model->setSelectedDay(LocalDay{2026, 12, 15}); // the window still responds

    scene.fixture.runner->release();
    await(started);
    await(added);

    EXPECT_EQ(scene.model->published().blockingSessions().protectionStatus,
              ProtectionStatus::active);
    ASSERT_EQ(scene.model->derived().tasks().size(), 1u);
    EXPECT_EQ(scene.model->derived().tasks()[0].title, "Asked meanwhile");
    // The task was made when it was asked for: on the day then selected.
    EXPECT_EQ(scene.model->derived().tasks()[0].plannedDay, (LocalDay{2026, 12, 14}));
    EXPECT_FALSE(scene.model->published().editorError());
}

} // namespace
} // namespace kestrelane
