#include "app/BlockingPage.h"
#include "app/DomainEditorPage.h"
#include "app/ProtectionStatusLine.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrelane {
namespace {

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
        EXPECT_EQ(blockingPage(input).start, c.card) << c.minutes;
    }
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
    EXPECT_EQ(BlockingPage::modeAt(0), SessionMode::flexible);
    EXPECT_EQ(BlockingPage::modeAt(1), SessionMode::strict);
    EXPECT_EQ(BlockingPage::modeAt(-1), SessionMode::flexible);
    EXPECT_EQ(BlockingPage::minutesText(90), QStringLiteral("90 minutes"));
}

TEST(DomainEditorPage, EachRuleReadsAsItsDomainAndAnInternationalisedOneInBothForms) {
    const struct {
        std::string domain;
        QString text;
        QString name;
    } cases[] = {
        {"reddit.com", QStringLiteral("reddit.com"), QStringLiteral("reddit.com")},
        {"xn--mnchen-3ya.de", QStringLiteral("münchen.de (xn--mnchen-3ya.de)"),
         QStringLiteral("münchen.de")},
    };
    for (const auto& c : cases) {
        const DomainRow row = domainRow(DomainRule{Uuid::random(), c.domain, true});
        EXPECT_EQ(row.text, c.text);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.removeName, QStringLiteral("Remove ") + c.name);
    }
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
        const DomainEditorPage page = domainEditorPage(group, c.input, c.locked);
        EXPECT_EQ(page.addEnabled, c.addEnabled) << c.input << c.locked;
        EXPECT_EQ(page.input, QString::fromStdString(c.input));
    }
    const DomainEditorPage page = domainEditorPage(group, "", false);
    EXPECT_EQ(page.groupName, QStringLiteral("Social Distractions"));
    ASSERT_EQ(page.rows.size(), group.rules.size());
    for (std::size_t i = 0; i < group.rules.size(); ++i) {
        EXPECT_EQ(page.rows[i].rule, group.rules[i]);
    }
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
        const ProtectionStatusLine line = protectionStatusLine(c.error, c.status);
        EXPECT_EQ(line.level, c.level) << c.caption.toStdString();
        EXPECT_EQ(line.caption, c.caption);
        EXPECT_EQ(line.error,
                  c.error ? std::optional(QString::fromStdString(*c.error)) : std::nullopt);
    }
}

} // namespace
} // namespace kestrelane
