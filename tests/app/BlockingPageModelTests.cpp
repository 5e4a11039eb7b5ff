#include "app/BlockingPage.h"
#include "app/BlockingPageModel.h"
#include "app/DomainEditorModel.h"
#include "app/DomainEditorPage.h"
#include "app/ProtectionStatusLine.h"
#include "app/TrayMenuModel.h"
#include "core/model/FocusTask.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrelane {
namespace {

// What the tray's protection line says while the session's block is not in
// force; none while it is, or without a session.
std::optional<QString> trayNotBlocked(const TrayPresentation& tray) {
    const std::optional<TrayMenuState::Session>& session = tray.menu.session;
    if (!session || session->protectionLevel == ProtectionLevel::active) {
        return std::nullopt;
    }
    return session->protection;
}

BlockSession sessionOf(SessionMode mode, std::string group = "Social Distractions") {
    BlockSession session;
    session.group.name = std::move(group);
    session.mode = mode;
    return session;
}

SessionEngineState running(SessionMode mode, ProtectionStatus status = ProtectionStatus::active) {
    SessionEngineState sessions;
    sessions.activeSession = sessionOf(mode);
    sessions.protectionStatus = status;
    return sessions;
}

TEST(BlockingPage, TheTitleSaysWhetherProtectionIsActive) {
    const struct {
        ProtectionStatus status;
        QString title;
    } cases[] = {
        {ProtectionStatus::active, QStringLiteral("Focus Active")},
        {ProtectionStatus::off, QStringLiteral("Website Blocking")},
        {ProtectionStatus::attentionRequired, QStringLiteral("Website Blocking")},
    };
    for (const auto& c : cases) {
        BlockingPageInput input;
        input.sessions.protectionStatus = c.status;
        EXPECT_EQ(blockingPage(input).title, c.title);
    }
}

TEST(BlockingPage, ARunningSessionShowsItsCardAndOnlyAFlexibleOneOffersToEnd) {
    const struct {
        SessionMode mode;
        QString line;
        bool offersEnd;
        bool locked;
    } cases[] = {
        {SessionMode::flexible, QStringLiteral("Flexible session"), true, false},
        {SessionMode::strict, QStringLiteral("Strict session"), false, true},
    };
    for (const auto& c : cases) {
        BlockingPageInput input;
        input.sessions = running(c.mode);
        input.countdown = "24:59";
        const BlockingPage page = blockingPage(input);
        ASSERT_TRUE(page.session);
        EXPECT_EQ(*page.session,
                  (BlockingSessionCard{QStringLiteral("24:59"), c.line,
                                       QStringLiteral("Social Distractions"), c.offersEnd}));
        EXPECT_EQ(page.domainsLocked, c.locked);
    }
}

TEST(BlockingPage, TheSubtitleSaysWhatRuns) {
    const struct {
        bool session;
        std::optional<std::string> protectedTask;
        QString subtitle;
    } cases[] = {
        {false, std::nullopt,
         QStringLiteral("Protect a task or start a standalone blocking session.")},
        {true, std::nullopt,
         QStringLiteral(
             "A standalone blocking session runs: the domains below stay blocked until it ends.")},
        {true, "Write the report",
         QStringLiteral("Blocking protects your focus on \u201cWrite the report\u201d.")},
    };
    for (const auto& c : cases) {
        BlockingPageInput input;
        if (c.session) {
            input.sessions = running(SessionMode::flexible);
        }
        input.protectedTask = c.protectedTask;
        EXPECT_EQ(blockingPage(input).subtitle, c.subtitle);
    }
}

TEST(BlockingPage, WithoutASessionTheStartCardShowsTheChoices) {
    BlockingPageInput input;
    EXPECT_FALSE(blockingPage(input).session);
    EXPECT_FALSE(blockingPage(input).domainsLocked);

    const struct {
        DurationChoice choice;
        std::int64_t minutes;
        SessionMode mode;
        BlockingStartCard card;
    } cases[] = {
        {DurationChoice::twentyFive, 90, SessionMode::flexible, {0, false, 90, 0}},
        {DurationChoice::fourHours, 90, SessionMode::strict, {2, false, 90, 1}},
        {DurationChoice::custom, 45, SessionMode::flexible, {3, true, 45, 0}},
        // Minutes beyond an int (a hand-edited preference) show its limit.
        {DurationChoice::custom,
         std::numeric_limits<std::int64_t>::max(),
         SessionMode::flexible,
         {3, true, std::numeric_limits<int>::max(), 0}},
        {DurationChoice::custom,
         std::numeric_limits<std::int64_t>::min(),
         SessionMode::flexible,
         {3, true, std::numeric_limits<int>::min(), 0}},
    };
    for (const auto& c : cases) {
        input.durationChoice = c.choice;
        input.customMinutes = c.minutes;
        input.selectedMode = c.mode;
        BlockingStartCard card = blockingPage(input).start;
        card.approvalNote.clear();
        card.approvalSymbol = {};
        EXPECT_EQ(card, c.card) << c.minutes;
    }
}

// A prompt is promised only where one comes: an app running as root writes
// the block without one, and says so.
TEST(BlockingPage, TheNoteUnderStartSaysWhetherApprovalIsAsked) {
    BlockingPageInput input;
    EXPECT_EQ(blockingPage(input).start.approvalNote,
              QStringLiteral("Your system asks for administrator approval. Wrenmoor never stores "
                             "your password."));
    EXPECT_EQ(blockingPage(input).start.approvalSymbol, "touchid");

    testing::AppFixture fixture;
    fixture.runner->setAsksForApproval(false);
    const auto model = fixture.compose();
    const BlockingStartCard root = BlockingPageModel(*model).page().start;
    EXPECT_EQ(root.approvalNote,
              QStringLiteral("Wrenmoor runs with administrator rights here: it changes the hosts "
                             "file directly, without asking for approval."));
    EXPECT_EQ(root.approvalSymbol, "lock.fill");
}

TEST(BlockingPage, ThePickersIndicesGoBackToTheirChoices) {
    const QStringList titles = BlockingPage::durationTitles();
    ASSERT_EQ(titles.size(), static_cast<qsizetype>(DurationChoice::allCases.size()));
    for (int i = 0; i < titles.size(); ++i) {
        BlockingPageInput input;
        input.durationChoice = *BlockingPage::durationAt(i);
        EXPECT_EQ(blockingPage(input).start.durationIndex, i);
    }
    EXPECT_FALSE(BlockingPage::durationAt(-1));
    EXPECT_FALSE(BlockingPage::durationAt(static_cast<int>(titles.size())));
    EXPECT_EQ(BlockingPage::modeTitles(), (QStringList{"Flexible", "Strict"}));
    for (const SessionMode mode : {SessionMode::flexible, SessionMode::strict}) {
        BlockingPageInput input;
        input.selectedMode = mode;
        EXPECT_EQ(BlockingPage::modeAt(blockingPage(input).start.modeIndex), mode);
    }
    EXPECT_EQ(BlockingPage::modeAt(-1), SessionMode::flexible);
    EXPECT_EQ(BlockingPage::modeAt(2), SessionMode::flexible);
    EXPECT_EQ(BlockingPage::minutesText(90), QStringLiteral("90 minutes"));
}

// Each row as its text, and its note after " — " where it has one.
QStringList lines(const std::vector<DomainRow>& rows) {
    QStringList lines;
    for (const DomainRow& row : rows) {
        lines << (row.note.isEmpty() ? row.text : row.text + QStringLiteral(" \u2014 ") + row.note);
    }
    return lines;
}

DomainGroup groupOf(const std::vector<std::string>& domains) {
    DomainGroup group;
    group.name = "Hand-edited";
    for (const std::string& domain : domains) {
        group.rules.push_back({Uuid::random(), domain, true});
    }
    return group;
}

// A row reads as the name the block holds for it, an internationalised one
// in both forms unless its scripts are mixed. A stored text that reads
// otherwise (an earlier version's, a hand edit) is shown on one line as it is
// stored, its control characters written out, with what it reads as or why
// it blocks nothing beside it.
TEST(DomainEditorPage, EachRuleReadsAsTheNameItBlocksOrAsStoredWithItsReason) {
    const struct {
        std::string domain;
        QString text;
        QString note;
        QString removeName;
    } cases[] = {
        {"reddit.com", QStringLiteral("reddit.com"), QString(),
         QStringLiteral("Remove reddit.com")},
        {"xn--mnchen-3ya.de", QStringLiteral("münchen.de (xn--mnchen-3ya.de)"), QString(),
         QStringLiteral("Remove münchen.de")},
        {"www.com", QStringLiteral("www.com"), QString(), QStringLiteral("Remove www.com")},
        {"xn--80ak6aa92e.com", QStringLiteral("xn--80ak6aa92e.com"), QString(),
         QStringLiteral("Remove xn--80ak6aa92e.com")},
        // Kept by an earlier version, which stored "www.www.example.com" so.
        {"www.example.com", QStringLiteral("www.example.com"),
         QStringLiteral("read as example.com"), QStringLiteral("Remove www.example.com")},
        {"M\u00DCnchen.DE.", QStringLiteral("M\u00DCnchen.DE."),
         QStringLiteral("read as münchen.de (xn--mnchen-3ya.de)"),
         QStringLiteral("Remove M\u00DCnchen.DE.")},
        {"127.1", QStringLiteral("127.1"),
         QStringLiteral("not blocked: Enter a domain name, not an IP address."),
         QStringLiteral("Remove 127.1")},
        {"xn--zz.com", QStringLiteral("xn--zz.com"),
         QStringLiteral("not blocked: The xn-- part of that domain does not encode a valid name."),
         QStringLiteral("Remove xn--zz.com")},
        // Its first line looks like a valid entry: it shows on one line.
        {"bank.com\n127.0.0.1 x", QStringLiteral("bank.com\\x0A127.0.0.1 x"),
         QStringLiteral("not blocked: That domain is not valid."),
         QStringLiteral("Remove bank.com\\x0A127.0.0.1 x")},
        {"\tnews.example\r", QStringLiteral("\\x09news.example\\x0D"),
         QStringLiteral("read as news.example"), QStringLiteral("Remove \\x09news.example\\x0D")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        const std::vector<DomainRow> rows = domainRows(groupOf({c.domain}), {});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, c.text);
        EXPECT_EQ(rows[0].note, c.note);
        EXPECT_EQ(rows[0].removeName, c.removeName);
        EXPECT_FALSE(rows[0].removed);
    }

    // A stored text of any length shows its start, cut with "...".
    const std::vector<DomainRow> rows = domainRows(groupOf({std::string(200'000, 'a')}), {});
    EXPECT_EQ(rows[0].text, QString(300, QLatin1Char('a')) + QStringLiteral("..."));
}

// Rules that differ only by case, width or trailing dots block one site:
// each is listed as stored, the later ones saying that a rule above names
// the same site.
TEST(DomainEditorPage, RulesForTheSameSiteAreListedAsStored) {
    const DomainGroup group =
        groupOf({"example.com", "EXAMPLE.com", "\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45.com",
                 "example.com.", "example.com", "other.example"});
    const QString same = QStringLiteral("the same site as a rule above");
    EXPECT_EQ(
        lines(domainRows(group, {})),
        (QStringList{
            QStringLiteral("example.com"),
            QStringLiteral("EXAMPLE.com \u2014 read as example.com; ") + same,
            QStringLiteral(
                "\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45.com \u2014 read as example.com; ") +
                same,
            QStringLiteral("example.com. \u2014 read as example.com; ") + same,
            QStringLiteral("example.com \u2014 ") + same,
            QStringLiteral("other.example"),
        }));
}

TEST(DomainEditorPage, AddIsOfferedForAnyTypedTextWhileUnlocked) {
    const DomainGroup group = DomainGroup::socialDistractions();
    const struct {
        std::string input;
        bool locked;
        bool addEnabled;
    } cases[] = {
        {"", false, false},
        {" ", false, true},
        {"example.com", false, true},
        {"example.com", true, false},
    };
    for (const auto& c : cases) {
        const DomainEditorPage page = domainEditorPage(group, c.input, c.locked, {});
        EXPECT_EQ(page.addEnabled, c.addEnabled) << c.input << c.locked;
        EXPECT_EQ(page.input, QString::fromStdString(c.input));
    }
    const DomainEditorPage page = domainEditorPage(group, "", false, {});
    EXPECT_EQ(page.groupName, QStringLiteral("Social Distractions"));
    ASSERT_EQ(page.rows->size(), group.rules.size());
    for (std::size_t i = 0; i < group.rules.size(); ++i) {
        EXPECT_EQ((*page.rows)[i].rule, group.rules[i]);
    }
}

// A running session blocks its own copy of its group, taken when it started:
// a rule added or switched on since is not in its block, and its row says
// that it is blocked from the next session on; a rule switched off, or
// removed, whose domain the block holds says that it is still blocked until
// the session ends (while the block is in force; otherwise that it is in the
// session's block), in every state of the session. A rule the block holds,
// written as typed or otherwise, says nothing more, and neither does any rule
// without a session of its group.
TEST(DomainEditorPage, RowsSayWhatTheRunningSessionStillBlocksOrBlocksNext) {
    const DomainGroup started = DomainGroup::socialDistractions();
    DomainGroup group = started;
    group.rules[1].isEnabled = false; // instagram.com: off, still in the block
    const DomainRule removed = group.rules[3];
    group.rules.erase(group.rules.begin() + 3); // tiktok.com: gone, still in the block
    group.rules.push_back({Uuid::random(), "example.com", true});
    group.rules.push_back({Uuid::random(), "WWW.Reddit.com", true});
    group.rules.push_back({Uuid::random(), "switched-off.org", false});
    group.rules.push_back({Uuid::random(), "xn--mnchen-3ya.de", true});
    DomainGroup copyWithOneOff = started;
    copyWithOneOff.rules[0].isEnabled = false; // facebook.com, switched on since

    const auto running = [&](const DomainGroup& copy, ProtectionStatus status,
                             ProtectionWork work) {
        BlockSession session = sessionOf(SessionMode::flexible);
        session.group = copy;
        return SessionEngineState{{group}, session, status, std::nullopt, work};
    };
    DomainGroup otherGroup = started;
    otherGroup.id = Uuid::random();

    const QString next = QStringLiteral(" \u2014 blocked from the next session on");
    const QString stillBlocked = QStringLiteral("still blocked until this session ends");
    const QString inTheBlock = QStringLiteral("in this session\u2019s block until it ends");
    const QString readAsReddit =
        QStringLiteral("WWW.Reddit.com \u2014 read as reddit.com; the same site as a rule above");
    const QStringList plain{"facebook.com",
                            "instagram.com",
                            "x.com",
                            "reddit.com",
                            "example.com",
                            readAsReddit,
                            "switched-off.org",
                            "münchen.de (xn--mnchen-3ya.de)"};
    const auto during = [&](const QString& held) {
        QStringList rows = plain;
        rows[1] += QStringLiteral(" \u2014 ") + held;
        rows[4] += next;
        rows[7] += next;
        rows << QStringLiteral("tiktok.com \u2014 removed; ") + held;
        return rows;
    };
    QStringList switchedOn = during(stillBlocked);
    switchedOn[0] += next;

    const struct Case {
        const char* name;
        SessionEngineState sessions;
        QStringList rows;
    } cases[] = {
        {"no session", SessionEngineState{{group}}, plain},
        {"in force", running(started, ProtectionStatus::active, ProtectionWork::none),
         during(stillBlocked)},
        {"being written", running(started, ProtectionStatus::off, ProtectionWork::applying),
         during(inTheBlock)},
        {"needing attention",
         running(started, ProtectionStatus::attentionRequired, ProtectionWork::none),
         during(inTheBlock)},
        {"a rule switched on since it started",
         running(copyWithOneOff, ProtectionStatus::active, ProtectionWork::none), switchedOn},
        {"a session of another group",
         running(otherGroup, ProtectionStatus::active, ProtectionWork::none), plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DomainRow> rows = *domainEditorPage(group, "", false, c.sessions).rows;
        EXPECT_EQ(lines(rows).join(u'|').toStdString(), c.rows.join(u'|').toStdString());
        // The removed rule's row has a key of its own, no switch and no
        // remove button; every other row is its rule's.
        for (const DomainRow& row : rows) {
            EXPECT_EQ(row.removed, row.rule.id == removed.id);
            EXPECT_EQ(row.key == row.rule.id, !row.removed);
            EXPECT_EQ(row.removeName.isEmpty(), row.removed);
        }
    }

    // Switched off while another rule of the group still blocks its domain:
    // blocked after the session too, as the note of the duplicate says.
    group.rules.push_back({Uuid::random(), "Instagram.com", true});
    const std::vector<DomainRow> rows =
        domainRows(group, running(started, ProtectionStatus::active, ProtectionWork::none));
    EXPECT_EQ(rows[1].note, QString());
    EXPECT_EQ(rows[8].note, QStringLiteral("read as instagram.com; the same site as a rule above"));
    EXPECT_TRUE(rows.back().removed);
}

// The page model works the rows out again when the group or its session
// changed, not when the typed domain did.
TEST(DomainEditorModel, TheRowsFollowTheGroupAndTheSessionNotTheTypedDomain) {
    testing::AppFixture fixture;
    const auto model = fixture.compose();
    const DomainGroup started = DomainGroup::socialDistractions();
    DomainGroup group = started;
    const DomainRule added{Uuid::random(), "example.com", true};
    group.rules.push_back(added);
    BlockSession session = sessionOf(SessionMode::flexible);
    session.group = started;
    testing::published(*model).setBlockingSessions(
        SessionEngineState{{group}, session, ProtectionStatus::active});
    testing::published(*model).setSelectedGroupID(group.id);

    const DomainEditorModel editor(*model);
    const DomainEditorPage before = editor.page(false);
    EXPECT_EQ(before.rows->back().note, QStringLiteral("blocked from the next session on"));
    model->setDomainInput("news.example");
    const DomainEditorPage typed = editor.page(false);
    EXPECT_EQ(typed.input, QStringLiteral("news.example"));
    EXPECT_TRUE(typed.addEnabled);
    EXPECT_EQ(typed.rows, before.rows); // the same, not worked out again
    EXPECT_EQ(*typed.rows, domainRows(group, model->published().blockingSessions()));

    // The session ended; then the rule was switched off.
    testing::published(*model).setBlockingSessions(SessionEngineState{{group}});
    EXPECT_EQ(editor.page(false).rows->back().note, QString());
    group.rules.back().isEnabled = false;
    testing::published(*model).setBlockingSessions(SessionEngineState{{group}});
    EXPECT_FALSE(editor.page(false).rows->back().rule.isEnabled);
    EXPECT_EQ(editor.page(true).rows->size(), group.rules.size());
}

TEST(ProtectionStatusLine, FollowsTheErrorThenTheEngine) {
    using enum ProtectionLevel;
    const struct {
        std::optional<std::string> error;
        ProtectionStatus status;
        ProtectionLevel level;
        QString caption;
    } cases[] = {
        {"The block could not be written.", ProtectionStatus::active, needsAttention,
         QStringLiteral("Protection needs attention")},
        {"The block could not be written.", ProtectionStatus::off, needsAttention,
         QStringLiteral("Protection needs attention")},
        // An empty error is still an error.
        {"", ProtectionStatus::attentionRequired, needsAttention,
         QStringLiteral("Protection needs attention")},
        {std::nullopt, ProtectionStatus::active, active, QStringLiteral("Blocking active")},
        {std::nullopt, ProtectionStatus::off, ready, QStringLiteral("Ready")},
        {std::nullopt, ProtectionStatus::attentionRequired, ready, QStringLiteral("Ready")},
    };
    for (const auto& c : cases) {
        SessionEngineState sessions;
        sessions.protectionStatus = c.status;
        const ProtectionStatusLine line = protectionStatusLine(c.error, sessions);
        EXPECT_EQ(line.level, c.level) << c.caption.toStdString();
        EXPECT_EQ(line.caption, c.caption);
        EXPECT_EQ(line.error,
                  c.error ? std::optional(QString::fromStdString(*c.error)) : std::nullopt);
    }
}

// The status line, the blocking page, the domain editor and the tray say that
// websites are blocked only while the session's block was written and found
// in force; otherwise each says what stands in the way, and the status line
// never reads "Ready" beside a running session.
TEST(ProtectionClaims, EveryPageSaysASiteIsBlockedOnlyWhileTheBlockIsInForce) {
    const DomainGroup group = DomainGroup::socialDistractions();
    BlockSession session = sessionOf(SessionMode::flexible);
    session.group = group;
    const auto sessions = [&](ProtectionStatus status, ProtectionWork work,
                              std::optional<std::string> error = std::nullopt) {
        return SessionEngineState{{group}, session, status, std::move(error), work};
    };
    const QString applying = QStringLiteral("Applying protection\u2026");
    const QString attention = QStringLiteral("Protection needs attention");
    using enum ProtectionLevel;
    const struct Case {
        const char* name;
        SessionEngineState sessions;
        std::optional<std::string> protectionError;
        ProtectionLevel level;
        QString line;
        std::optional<QString> card;
        QString caption;
        std::optional<QString> tray;
    } cases[] = {
        {"no session", SessionEngineState{{group}}, std::nullopt, ready, QStringLiteral("Ready"),
         std::nullopt, QStringLiteral("Blocked on this computer during a session"), std::nullopt},
        {"started, its block being written",
         sessions(ProtectionStatus::off, ProtectionWork::applying), std::nullopt, waiting, applying,
         QStringLiteral("Websites are not blocked yet."),
         QStringLiteral("Not blocked yet: protection is being applied"), applying},
        // What is under way wins over the failure it mends.
        {"reapplied after a failure",
         sessions(ProtectionStatus::attentionRequired, ProtectionWork::applying, "Cancelled."),
         "Cancelled.", waiting, applying, QStringLiteral("Websites are not blocked yet."),
         QStringLiteral("Not blocked yet: protection is being applied"), applying},
        {"started by the other program",
         sessions(ProtectionStatus::off, ProtectionWork::awaitingOtherProgram), std::nullopt,
         waiting, QStringLiteral("Waiting for protection\u2026"),
         QStringLiteral("Websites are not blocked yet."),
         QStringLiteral("Not blocked yet: protection is being applied"),
         QStringLiteral("Waiting for protection\u2026")},
        // Before the model has published the engine's error.
        {"its block missing",
         sessions(ProtectionStatus::attentionRequired, ProtectionWork::none, "Gone."), std::nullopt,
         needsAttention, attention, QStringLiteral("Websites are not blocked."),
         QStringLiteral("Not blocked: protection needs attention"), attention},
        {"in force", sessions(ProtectionStatus::active, ProtectionWork::none), std::nullopt, active,
         QStringLiteral("Blocking active"), std::nullopt,
         QStringLiteral("Blocked on this computer"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProtectionStatusLine line = protectionStatusLine(c.protectionError, c.sessions);
        EXPECT_EQ(line.level, c.level);
        EXPECT_EQ(line.caption, c.line);
        // "Reapply protection" only when something needs it.
        EXPECT_EQ(line.error.has_value(), c.level == needsAttention);
        if (c.level == needsAttention) {
            EXPECT_EQ(line.error, QStringLiteral("Gone."));
        }

        BlockingPageInput input;
        input.sessions = c.sessions;
        const BlockingPage page = blockingPage(input);
        EXPECT_EQ(page.title, c.level == active ? QStringLiteral("Focus Active")
                                                : QStringLiteral("Website Blocking"));
        EXPECT_EQ(page.session ? page.session->notBlocked : std::nullopt, c.card);
        EXPECT_EQ(domainEditorPage(group, "", false, c.sessions).caption, c.caption);

        const TrayPresentation tray = trayPresentation(std::nullopt, c.sessions, Instant());
        EXPECT_EQ(tray.label.symbol(), c.level == active ? "shield.fill" : "shield");
        EXPECT_EQ(trayNotBlocked(tray), c.tray);
    }

    // A session of another group in force says nothing of the group shown.
    DomainGroup other = group;
    other.id = Uuid::random();
    EXPECT_EQ(blockedCaption(other, sessions(ProtectionStatus::active, ProtectionWork::none)),
              QStringLiteral("Blocked on this computer during a session"));
}

} // namespace
} // namespace kestrelane
