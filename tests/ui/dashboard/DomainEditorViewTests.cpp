#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "core/store/LocalStore.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "ui/dashboard/DomainEditorView.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/ElidedCheckBox.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::await;
using testing::RecoveredFixture;
using testing::settle;
using testing::waitUntil;

std::vector<std::string> domainsOf(const DomainGroup& group) {
    std::vector<std::string> domains;
    for (const DomainRule& rule : group.rules) {
        domains.push_back(rule.domain);
    }
    return domains;
}

std::vector<QString> rowTexts(const DomainEditorView& editor) {
    std::vector<QString> texts;
    for (const Uuid& id : editor.rowOrder()) {
        texts.push_back(editor.toggle(id)->text());
    }
    return texts;
}

TEST(DomainEditorView, ShowsTheSelectedGroupOneRowPerRule) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    const DomainGroup group = fixture.model->derived().selectedGroup();

    EXPECT_EQ(editor.groupName()->text(), QStringLiteral("Social Distractions"));
    EXPECT_TRUE(editor.lockedLabel()->isHidden());
    ASSERT_EQ(editor.rowOrder().size(), group.rules.size());
    for (const DomainRule& rule : group.rules) {
        SCOPED_TRACE(rule.domain);
        EXPECT_EQ(editor.toggle(rule.id)->text(), qtext(rule.domain));
        EXPECT_TRUE(editor.toggle(rule.id)->isChecked());
        EXPECT_EQ(editor.removeButton(rule.id)->accessibleName(),
                  QStringLiteral("Remove ") + qtext(rule.domain));
        EXPECT_TRUE(editor.removeButton(rule.id)->text().isEmpty());
    }
    EXPECT_FALSE(editor.addButton()->isEnabled());
}

TEST(DomainEditorView, ALongDomainKeepsItsStartAndEndAtEveryFontSize) {
    const QString domain = QStringLiteral("an-extremely-long-subdomain-label-for-layout-testing."
                                          "news.example-publisher-network.co.uk");
    PersistedState state = PersistedState::initial();
    DomainRule rule{.domain = domain.toStdString()};
    state.groups.front().rules.push_back(rule);
    for (const int points : testing::uiFontSizes) {
        SCOPED_TRACE(points);
        const testing::ApplicationFontSize font(points);
        RecoveredFixture fixture(state);
        DomainEditorView editor(*fixture.model, false);
        editor.show();
        // The page column of the smallest window, and narrower still.
        for (const int width : {576, 420}) {
            SCOPED_TRACE(width);
            editor.resize(width, 640);
            settle();
            auto* toggle = qobject_cast<ElidedCheckBox*>(editor.toggle(rule.id));
            ASSERT_TRUE(toggle);
            const QString shown = toggle->shownText();
            if (shown != domain) {
                EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(shown.startsWith(QStringLiteral("an-extremely")))
                    << shown.toStdString();
                EXPECT_TRUE(shown.endsWith(QStringLiteral(".co.uk"))) << shown.toStdString();
                EXPECT_EQ(toggle->toolTip(), domain);
            }
            // What is drawn fits the toggle, and the toggle the panel.
            QStyleOptionButton option;
            option.initFrom(toggle);
            const QRect label =
                toggle->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, toggle);
            EXPECT_LE(toggle->fontMetrics().horizontalAdvance(shown), label.width());
            EXPECT_LE(toggle->mapTo(&editor, toggle->rect().topRight()).x(),
                      editor.width() - DomainEditorView::padding);
            EXPECT_EQ(toggle->accessibleName(), domain);
        }
    }
}

// An internationalised domain is stored and blocked in its ASCII form; its row
// shows it in its own letters, with that form after it.
TEST(DomainEditorView, AnInternationalisedDomainShowsInItsOwnLettersAndItsStoredForm) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    editor.domainField()->setText(QStringLiteral("M\u00FCnchen.de"));
    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fixture.model->published().domainInput().empty(); }));
    settle();

    const DomainRule added = fixture.model->derived().selectedGroup().rules.back();
    EXPECT_EQ(added.domain, "xn--mnchen-3ya.de");
    EXPECT_EQ(fixture.readState().groups, fixture.model->published().blockingSessions().groups);
    ASSERT_TRUE(editor.toggle(added.id));
    EXPECT_EQ(editor.toggle(added.id)->text(),
              QStringLiteral("m\u00FCnchen.de (xn--mnchen-3ya.de)"));
    EXPECT_EQ(editor.removeButton(added.id)->accessibleName(),
              QStringLiteral("Remove m\u00FCnchen.de"));
}

TEST(DomainEditorView, AGroupWithoutRulesShowsOnlyTheHeaderAndTheAddRow) {
    PersistedState state = PersistedState::initial();
    state.groups = {DomainGroup{.name = "Work & <b>news</b>", .rules = {}}};
    RecoveredFixture fixture(state);
    DomainEditorView editor(*fixture.model, false);

    EXPECT_TRUE(editor.rowOrder().empty());
    EXPECT_EQ(editor.groupName()->text(), QStringLiteral("Work & <b>news</b>"));
    EXPECT_EQ(editor.groupName()->textFormat(), Qt::PlainText);
}

TEST(DomainEditorView, TypingSurvivesHeartbeats) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    editor.show();
    editor.activateWindow();
    QLineEdit* field = editor.domainField();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    QTest::keyClicks(field, QStringLiteral("news.exampel"));
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left);
    for (int beat = 0; beat < 3; ++beat) {
        fixture.clock.advance(1);
        testing::await(fixture.model->heartbeat().beat());
        settle();
        EXPECT_EQ(field->text(), QStringLiteral("news.exampel"));
        EXPECT_EQ(field->cursorPosition(), 10);
        EXPECT_TRUE(field->hasFocus());
    }
    EXPECT_EQ(fixture.model->published().domainInput(), "news.exampel");
}

TEST(DomainEditorView, AddsWithTheButtonAndKeepsRefusedText) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    AppModel& model = *fixture.model;
    const auto before = domainsOf(model.derived().selectedGroup());

    struct Case {
        const char* typed;
        std::optional<const char*> message;
    };
    const Case refused[] = {
        // Blanks count as text: "Add" is enabled and the model explains.
        {"   ", "Enter a domain such as example.com."},
        // The same domain after normalisation.
        {"https://WWW.Facebook.com/", "That domain is already in this group."},
        {"10.0.0.1", "Enter a domain name, not an IP address."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed);
        editor.domainField()->clear();
        QTest::keyClicks(editor.domainField(), QString::fromUtf8(c.typed));
        EXPECT_EQ(model.published().domainInput(), c.typed);
        EXPECT_TRUE(editor.addButton()->isEnabled());
        model.dismissError();
        editor.addButton()->click();
        ASSERT_TRUE(waitUntil([&] { return model.published().editorError().has_value(); }));
        settle();
        EXPECT_EQ(model.published().editorError(), *c.message);
        EXPECT_EQ(editor.domainField()->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(domainsOf(model.derived().selectedGroup()), before);
    }

    editor.domainField()->clear();
    QTest::keyClicks(editor.domainField(), QStringLiteral("News.Example"));
    testing::published(model).setEditorError("an earlier message");
    editor.addButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return model.derived().selectedGroup().rules.size() == before.size() + 1; }));
    settle();
    EXPECT_EQ(model.derived().selectedGroup().rules.back().domain, "news.example");
    EXPECT_EQ(rowTexts(editor).back(), QStringLiteral("news.example"));
    EXPECT_TRUE(editor.domainField()->text().isEmpty());
    EXPECT_FALSE(editor.addButton()->isEnabled());
    EXPECT_FALSE(model.published().editorError());
}

TEST(DomainEditorView, ReturnInTheFieldDoesWhatAddDoes) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    AppModel& model = *fixture.model;
    editor.show();
    editor.activateWindow();
    editor.domainField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return editor.domainField()->hasFocus(); }));
    const auto before = domainsOf(model.derived().selectedGroup());

    // An empty field: "Add" cannot be pressed, and nothing happens.
    QTest::keyClick(editor.domainField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(model.published().editorError());
    EXPECT_EQ(domainsOf(model.derived().selectedGroup()), before);

    // Blanks: the model explains, and the text stays.
    QTest::keyClicks(editor.domainField(), QStringLiteral("  "));
    QTest::keyClick(editor.domainField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.published().editorError().has_value(); }));
    EXPECT_EQ(model.published().editorError(), "Enter a domain such as example.com.");
    EXPECT_EQ(editor.domainField()->text(), QStringLiteral("  "));
    model.dismissError();

    // A domain is added, the field emptied, and the focus stays in it for
    // the next one.
    editor.domainField()->clear();
    QTest::keyClicks(editor.domainField(), QStringLiteral("News.Example"));
    QTest::keyClick(editor.domainField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] { return model.derived().selectedGroup().rules.size() == before.size() + 1; }));
    settle();
    EXPECT_EQ(model.derived().selectedGroup().rules.back().domain, "news.example");
    EXPECT_TRUE(editor.domainField()->text().isEmpty());
    EXPECT_TRUE(editor.domainField()->hasFocus());
    EXPECT_FALSE(model.published().editorError());
}

TEST(DomainEditorView, SwitchesAndRemovesRulesInPlace) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    AppModel& model = *fixture.model;
    const std::vector<DomainRule> rules = model.derived().selectedGroup().rules;
    QCheckBox* second = editor.toggle(rules[1].id);

    second->click();
    ASSERT_TRUE(waitUntil([&] { return !model.derived().selectedGroup().rules[1].isEnabled; }));
    settle();
    EXPECT_FALSE(second->isChecked());

    editor.removeButton(rules[0].id)->click();
    ASSERT_TRUE(waitUntil(
        [&] { return model.derived().selectedGroup().rules.size() == rules.size() - 1; }));
    settle();
    EXPECT_EQ(editor.toggle(rules[0].id), nullptr);
    // The other rows are the same widgets as before.
    EXPECT_EQ(editor.toggle(rules[1].id), second);
    EXPECT_EQ(editor.rowOrder().front(), rules[1].id);
}

TEST(DomainEditorView, ChangesMadeThroughAssistiveTechnologyReachTheModel) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    AppModel& model = *fixture.model;
    const std::vector<DomainRule> rules = model.derived().selectedGroup().rules;

    ASSERT_TRUE(testing::doAccessibleAction(editor.toggle(rules[0].id),
                                            QAccessibleActionInterface::toggleAction()));
    ASSERT_TRUE(waitUntil([&] { return !model.derived().selectedGroup().rules[0].isEnabled; }));
    settle();
    EXPECT_FALSE(editor.toggle(rules[0].id)->isChecked());
    // Toggled twice before the model answers: both changes count.
    QCheckBox* second = editor.toggle(rules[1].id);
    second->toggle();
    second->toggle();
    // Engine work runs in the order asked: after this, both changes ran.
    await(model.heartbeat().beat());
    settle();
    EXPECT_TRUE(model.derived().selectedGroup().rules[1].isEnabled);
    EXPECT_TRUE(second->isChecked());

    testing::setAccessibleText(editor.domainField(), QStringLiteral("news.example"));
    EXPECT_EQ(model.published().domainInput(), "news.example");
    EXPECT_TRUE(editor.addButton()->isEnabled());
    await(model.heartbeat().beat());
    settle();
    EXPECT_EQ(editor.domainField()->text(), QStringLiteral("news.example"));
    editor.addButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return model.derived().selectedGroup().rules.size() == rules.size() + 1; }));
    EXPECT_EQ(model.derived().selectedGroup().rules.back().domain, "news.example");
}

TEST(DomainEditorView, RowsAreANamedListReadInTheOrderShown) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    editor.show();
    settle();
    // One list, named, between the header and the field that adds a domain.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(editor.domainList());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Blocked domains"));
    const std::vector<QObject*> read = testing::accessibleChildObjects(&editor);
    const auto at = [&](QObject* object) {
        return std::find(read.begin(), read.end(), object) - read.begin();
    };
    EXPECT_LT(at(editor.domainList()), at(editor.domainField()));
    EXPECT_LT(at(editor.domainField()), at(editor.addButton()));

    // Its items are the rows, in order, each named by its domain and holding
    // its switch and remove button.
    const std::vector<Uuid> rows = editor.rowOrder();
    ASSERT_GE(rows.size(), 2u);
    std::vector<QObject*> expected;
    for (const Uuid& id : rows) {
        expected.push_back(editor.toggle(id)->parent());
    }
    EXPECT_EQ(testing::accessibleChildObjects(editor.domainList()), expected);
    for (const Uuid& id : rows) {
        QAccessibleInterface* item =
            QAccessible::queryAccessibleInterface(editor.toggle(id)->parent());
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), editor.toggle(id)->accessibleName());
        EXPECT_EQ(testing::accessibleChildObjects(editor.toggle(id)->parent()),
                  (std::vector<QObject*>{editor.toggle(id), editor.removeButton(id)}));
    }
}

TEST(DomainEditorView, ARefusedChangeShowsTheStoredValueAgain) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    AppModel& model = *fixture.model;
    const std::vector<DomainRule> rules = model.derived().selectedGroup().rules;
    // The command-line tool stored a strict session the app has not taken up.
    LocalStore(fixture.stateFile()).updateAtomically([](PersistedState& state) {
        state.activeSession = BlockSession{.group = DomainGroup::socialDistractions(),
                                           .mode = SessionMode::strict,
                                           .startedAt = AppFixture::start(),
                                           .endsAt = AppFixture::start().advanced(3600)};
    });
    ASSERT_FALSE(editor.isLocked());

    QCheckBox* toggle = editor.toggle(rules[0].id);
    toggle->click();
    EXPECT_FALSE(toggle->isChecked()); // the click shows at once
    ASSERT_TRUE(waitUntil([&] { return model.published().editorError().has_value(); }));
    settle();
    EXPECT_EQ(model.published().editorError(),
              "Strict sessions cannot be ended before their timer expires.");
    EXPECT_TRUE(toggle->isChecked());

    model.dismissError();
    editor.removeButton(rules[0].id)->click();
    ASSERT_TRUE(waitUntil([&] { return model.published().editorError().has_value(); }));
    settle();
    EXPECT_EQ(editor.rowOrder().size(), rules.size());
}

TEST(DomainEditorView, AfterAddTheFocusGoesBackToTheField) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    editor.show();
    editor.activateWindow();
    QTest::keyClicks(editor.domainField(), QStringLiteral("news.example"));
    editor.addButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return editor.addButton()->hasFocus(); }));
    QTest::keyClick(editor.addButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !editor.addButton()->isEnabled(); }));
    settle();
    // "Add" is disabled with the field emptied: the next domain is typed
    // where the focus went.
    EXPECT_EQ(QApplication::focusWidget(), editor.domainField());
    EXPECT_EQ(domainsOf(fixture.model->derived().selectedGroup()).back(), "news.example");
}

TEST(DomainEditorView, AfterARemoveTheFocusGoesToTheRemoveButtonInItsPlace) {
    struct Case {
        const char* name;
        bool last;             // the last rule is removed, else the first
        std::size_t successor; // whose remove button has the focus then
    };
    const std::size_t count = RecoveredFixture().model->derived().selectedGroup().rules.size();
    ASSERT_GE(count, 3u);
    const Case cases[] = {
        {"the first: the rule below", false, 1},
        {"the last: the rule above", true, count - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveredFixture fixture;
        const std::vector<DomainRule> rules = fixture.model->derived().selectedGroup().rules;
        DomainEditorView editor(*fixture.model, false);
        editor.show();
        editor.activateWindow();
        QToolButton* remove = editor.removeButton(rules[c.last ? count - 1 : 0].id);
        remove->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return remove->hasFocus(); }));
        QTest::keyClick(remove, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return editor.rowOrder().size() == count - 1; }));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), editor.removeButton(rules[c.successor].id));
    }
}

} // namespace
} // namespace kestrelane
