/*
 * Tests DomainEditorView, the editor of the selected group's domain rules, against a recovered app
 * model. Each test builds a RecoveredFixture, puts the editor over its model and drives it through
 * widgets, keys, mouse or the accessibility interface. It then waits for the model's asynchronous
 * work with waitUntil or await, and calls settle so the view redraws before it checks both the
 * model's derived or published state and what the editor shows. The helpers at the top read a
 * group's domains, the shown row texts, each row's accessible interface and checked state, and
 * click a row's switch or remove button by mapping the row's geometry into the list viewport.
 */
#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/DomainEditorPage.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "core/store/LocalStore.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/dashboard/DomainEditorView.h"
#include "ui/dashboard/DomainRuleDelegate.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/SymbolLabel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::await;
using testing::RecoveredFixture;
using testing::settle;
using testing::waitUntil;

// Gives the domains of a group's rules in rule order, so a whole group can be compared before and
// after an action.
std::vector<std::string> domainsOf(const DomainGroup& group) {
    std::vector<std::string> domains;
    for (const DomainRule& rule : group.rules) {
        domains.push_back(rule.domain);
    }
    return domains;
}

// Gives the shown text of each row in the editor's row order; shownRow is dereferenced directly,
// so every key in rowOrder must have a shown row.
std::vector<QString> rowTexts(const DomainEditorView& editor) {
    std::vector<QString> texts;
    for (const Uuid& key : editor.rowOrder()) {
        texts.push_back(editor.shownRow(key)->text);
    }
    return texts;
}

// What assistive technology finds of a row.
QAccessibleInterface* rowInterface(const DomainEditorView& editor, const Uuid& key) {
    // Rows are found by rule id; a key the list does not hold, such as a removed rule, gives an
    // invalid index and so nullptr.
    const QModelIndex index = editor.indexOf(key);
    return index.isValid() ? editor.domainList()->rowInterface(index.row()) : nullptr;
}

bool isChecked(const DomainEditorView& editor, const Uuid& key) {
    // Reads the checked state that the row reports to assistive technology, not the model's value,
    // so it shows what the row draws even before the model has answered.
    return rowInterface(editor, key)->state().checked;
}

// A click on a row's switch, and on its remove button.
void click(DomainEditorView& editor, const Uuid& key) {
    RowListView* list = editor.domainList();
    // switchRect is in editor coordinates, and the event goes to the list viewport, so the centre
    // of the switch is mapped from the editor into the viewport first.
    const QPoint box = list->viewport()->mapFrom(&editor, editor.switchRect(key).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
}
void clickRemove(DomainEditorView& editor, const Uuid& key) {
    RowListView* list = editor.domainList();
    // controlRect already gives viewport coordinates, so unlike click no mapping is needed; the
    // other tests map the same rectangle from the viewport to the editor.
    const QRect button = list->controlRect(editor.indexOf(key), DomainRuleDelegate::removeControl);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, button.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, button.center());
}

// Checks that a freshly recovered model shows its selected group: its name, no lock notice, and
// one checkable, enabled, checked row for each rule.
TEST(DomainEditorView, ShowsTheSelectedGroupOneRowPerRule) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    const DomainGroup group = fixture.model->derived().selectedGroup();

    EXPECT_EQ(editor.groupName()->text(), QStringLiteral("Social Distractions"));
    EXPECT_TRUE(editor.lockedLabel()->isHidden());
    // A fatal assertion on the count stops the test before the per-rule checks if the rows and
    // rules differ in number.
    ASSERT_EQ(editor.rowOrder().size(), group.rules.size());
    for (const DomainRule& rule : group.rules) {
        SCOPED_TRACE(rule.domain);
        QAccessibleInterface* row = rowInterface(editor, rule.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(QAccessible::Name), qtext(rule.domain));
        EXPECT_TRUE(row->state().checkable);
        EXPECT_TRUE(row->state().checked);
        EXPECT_FALSE(row->state().disabled);
        // Each row exposes exactly two accessible names: its domain text, and its remove button
        // named "Remove " followed by the domain.
        EXPECT_EQ(
            testing::accessibleNames(row),
            (QStringList{qtext(rule.domain), QStringLiteral("Remove ") + qtext(rule.domain)}));
    }
    // Add starts disabled because the domain field starts empty; typing any text, even blanks,
    // enables it (see AddsWithTheButtonAndKeepsRefusedText).
    EXPECT_FALSE(editor.addButton()->isEnabled());
}

// A domain far too long for the row must be elided in the middle, so that its first label and its
// suffix both stay visible, at every UI font size and at two narrow widths.
TEST(DomainEditorView, ALongDomainKeepsItsStartAndEndAtEveryFontSize) {
    const QString domain = QStringLiteral("an-extremely-long-subdomain-label-for-layout-testing."
                                          "news.example-publisher-network.co.uk");
    PersistedState state = PersistedState::initial();
    DomainRule rule{.domain = domain.toStdString()};
    state.groups.front().rules.push_back(rule);
    // Each font size gets a new fixture and editor built under that application font, so no layout
    // carries over from the size before.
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
            RowListView* list = editor.domainList();
            const QModelIndex index = editor.indexOf(rule.id);
            // contentRect is the part of the row the delegate lays text into; shownTexts returns
            // the text as elided to fit that rect.
            const QRect row = list->rowDelegate()->contentRect(list->visualRect(index), index);
            const auto* delegate = static_cast<const DomainRuleDelegate*>(list->rowDelegate());
            const QString shown = delegate->shownTexts(index, row).text;
            // At a size where the whole domain fits, nothing is elided and nothing else is
            // checked; otherwise an ellipsis must stand between the kept start and the kept end.
            if (shown != domain) {
                EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(shown.startsWith(QStringLiteral("an-extremely")))
                    << shown.toStdString();
                EXPECT_TRUE(shown.endsWith(QStringLiteral(".co.uk"))) << shown.toStdString();
            }
            // The row, and its remove button, stay within the panel.
            const QRect remove = list->controlRect(index, DomainRuleDelegate::removeControl);
            // The right edge of the remove button, mapped from the viewport into the editor, must
            // stay inside the editor's padding at both widths.
            EXPECT_LE(list->viewport()->mapTo(&editor, remove.topRight()).x(),
                      editor.width() - DomainEditorView::padding);
            // Whatever is drawn, the accessible name keeps the full domain.
            EXPECT_EQ(rowInterface(editor, rule.id)->text(QAccessible::Name), domain);
        }
    }
}

// An internationalised domain is stored and blocked in its ASCII form; its row
// shows it in its own letters, with that form after it.
TEST(DomainEditorView, AnInternationalisedDomainShowsInItsOwnLettersAndItsStoredForm) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    // The text is set directly rather than typed; its capital letter is expected to come back
    // lowercased.
    editor.domainField()->setText(QStringLiteral("M\u00FCnchen.de"));
    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    // The model empties its published domainInput once an add has gone through, so an empty input
    // marks the add as done.
    ASSERT_TRUE(waitUntil([&] { return fixture.model->published().domainInput().empty(); }));
    settle();

    const DomainRule added = fixture.model->derived().selectedGroup().rules.back();
    // The rule stores the ASCII form, lowercased.
    EXPECT_EQ(added.domain, "xn--mnchen-3ya.de");
    // The state written to disk must equal the groups the session engine publishes, so the new
    // rule reached both.
    EXPECT_EQ(fixture.readState().groups, fixture.model->published().blockingSessions().groups);
    ASSERT_TRUE(editor.shownRow(added.id));
    // The row shows the lowercased Unicode form, followed by the stored form in brackets.
    EXPECT_EQ(editor.shownRow(added.id)->text,
              QStringLiteral("m\u00FCnchen.de (xn--mnchen-3ya.de)"));
    // The remove button is named with the Unicode form only.
    EXPECT_EQ(testing::accessibleNames(rowInterface(editor, added.id)).back(),
              QStringLiteral("Remove m\u00FCnchen.de"));
}

// A group with no rules hides the row list entirely; its name holds markup and an ampersand to
// prove it is shown as literal text.
TEST(DomainEditorView, AGroupWithoutRulesShowsOnlyTheHeaderAndTheAddRow) {
    PersistedState state = PersistedState::initial();
    state.groups = {DomainGroup{.name = "Work & <b>news</b>", .rules = {}}};
    RecoveredFixture fixture(state);
    DomainEditorView editor(*fixture.model, false);

    EXPECT_TRUE(editor.rowOrder().empty());
    EXPECT_TRUE(editor.domainList()->isHidden());
    EXPECT_EQ(editor.groupName()->text(), QStringLiteral("Work & <b>news</b>"));
    // Plain text format keeps "<b>" from being rendered as bold.
    EXPECT_EQ(editor.groupName()->textFormat(), Qt::PlainText);
}

// Heartbeats make the model republish its state; the view must not overwrite the field's text,
// cursor or focus while that happens.
TEST(DomainEditorView, TypingSurvivesHeartbeats) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    editor.show();
    editor.activateWindow();
    QLineEdit* field = editor.domainField();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    // "news.exampel" has 12 characters; the two Left presses move the cursor from 12 to 10, which
    // is checked after every beat.
    QTest::keyClicks(field, QStringLiteral("news.exampel"));
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left);
    for (int beat = 0; beat < 3; ++beat) {
        // Advancing the clock by one second and awaiting a beat drives one full republish before
        // the checks.
        fixture.clock.advance(1);
        testing::await(fixture.model->heartbeat().beat());
        settle();
        EXPECT_EQ(field->text(), QStringLiteral("news.exampel"));
        EXPECT_EQ(field->cursorPosition(), 10);
        EXPECT_TRUE(field->hasFocus());
    }
    // Each keystroke is mirrored into the model's domainInput, so after the beats it still holds
    // the typed text.
    EXPECT_EQ(fixture.model->published().domainInput(), "news.exampel");
}

// Refused input stays in the field with the model's message and leaves the group unchanged; an
// accepted domain is stored normalised, the field is emptied and any earlier message is cleared.
TEST(DomainEditorView, AddsWithTheButtonAndKeepsRefusedText) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    AppModel& model = *fixture.model;
    const auto before = domainsOf(model.derived().selectedGroup());

    // message is optional in the struct, but every case sets it, and it is dereferenced at the
    // comparison below.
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
        // Typing updates domainInput at once, with no wait, so the model holds the text before Add
        // is pressed.
        EXPECT_EQ(model.published().domainInput(), c.typed);
        EXPECT_TRUE(editor.addButton()->isEnabled());
        // Clearing the earlier error first makes the wait below see this click's message, not the
        // message left from the case before.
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
    // An error planted directly in the published state, which a successful add must clear.
    testing::published(model).setEditorError("an earlier message");
    editor.addButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return model.derived().selectedGroup().rules.size() == before.size() + 1; }));
    settle();
    // "News.Example" is stored lowercased as "news.example".
    EXPECT_EQ(model.derived().selectedGroup().rules.back().domain, "news.example");
    EXPECT_EQ(rowTexts(editor).back(), QStringLiteral("news.example"));
    EXPECT_TRUE(editor.domainField()->text().isEmpty());
    // Add is disabled again because the field is empty.
    EXPECT_FALSE(editor.addButton()->isEnabled());
    EXPECT_FALSE(model.published().editorError());
}

// Return in the field follows the same path as Add: nothing happens on an empty field, blanks are
// refused with the model's message, and a valid domain is added while the focus stays in the
// field.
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
    // No error is published and the group is unchanged, since Add was disabled when Return was
    // pressed.
    EXPECT_EQ(domainsOf(model.derived().selectedGroup()), before);

    // Blanks: the model explains, and the text stays.
    QTest::keyClicks(editor.domainField(), QStringLiteral("  "));
    QTest::keyClick(editor.domainField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.published().editorError().has_value(); }));
    EXPECT_EQ(model.published().editorError(), "Enter a domain such as example.com.");
    EXPECT_EQ(editor.domainField()->text(), QStringLiteral("  "));
    // The error is dismissed so that the final check sees no message left over from the blanks.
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

// Clicking a switch or a remove button changes only that rule, and the other rows keep their
// accessible interfaces.
TEST(DomainEditorView, SwitchesAndRemovesRulesInPlace) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    // Resizing and showing the editor gives the rows real geometry, which the mouse helpers need.
    editor.resize(600, 500);
    editor.show();
    settle();
    AppModel& model = *fixture.model;
    const std::vector<DomainRule> rules = model.derived().selectedGroup().rules;
    // The second row's interface is captured before any change, so it can later be compared by
    // identity with the one returned after the remove.
    QAccessibleInterface* second = rowInterface(editor, rules[1].id);

    click(editor, rules[1].id);
    // The switch shows the new state before the model confirms it; the wait that follows checks
    // that the model then agrees.
    EXPECT_FALSE(isChecked(editor, rules[1].id)); // the click shows at once
    ASSERT_TRUE(waitUntil([&] { return !model.derived().selectedGroup().rules[1].isEnabled; }));
    settle();
    EXPECT_FALSE(isChecked(editor, rules[1].id));

    clickRemove(editor, rules[0].id);
    ASSERT_TRUE(waitUntil(
        [&] { return model.derived().selectedGroup().rules.size() == rules.size() - 1; }));
    settle();
    EXPECT_FALSE(editor.indexOf(rules[0].id).isValid());
    // The other rows are the same to assistive technology as before.
    EXPECT_EQ(rowInterface(editor, rules[1].id), second);
    // With the first rule gone, the former second rule leads the row order.
    EXPECT_EQ(editor.rowOrder().front(), rules[1].id);
}

// The toggle and press actions and the text of the field, all used through the accessibility
// interface, must reach the model just as mouse and keyboard input do.
TEST(DomainEditorView, ChangesMadeThroughAssistiveTechnologyReachTheModel) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    AppModel& model = *fixture.model;
    const std::vector<DomainRule> rules = model.derived().selectedGroup().rules;

    // The row's own toggle action turns the first rule off.
    ASSERT_TRUE(testing::doAccessibleAction(rowInterface(editor, rules[0].id),
                                            QAccessibleActionInterface::toggleAction()));
    ASSERT_TRUE(waitUntil([&] { return !model.derived().selectedGroup().rules[0].isEnabled; }));
    settle();
    EXPECT_FALSE(isChecked(editor, rules[0].id));
    // Turned twice before the model answers: both changes count.
    QAccessibleInterface* second = rowInterface(editor, rules[1].id);
    // Two toggles sent back to back, with no wait, turn the rule off and then on again; it ends
    // enabled only if both reach the model.
    testing::doAccessibleAction(second, QAccessibleActionInterface::toggleAction());
    testing::doAccessibleAction(second, QAccessibleActionInterface::toggleAction());
    // Engine work runs in the order asked: after this, both changes ran.
    await(model.heartbeat().beat());
    settle();
    EXPECT_TRUE(model.derived().selectedGroup().rules[1].isEnabled);
    EXPECT_TRUE(isChecked(editor, rules[1].id));

    // The remove button is pressed as a button is.
    ASSERT_TRUE(testing::doAccessibleAction(
        testing::accessibleChild(second, QStringLiteral("Remove instagram.com")),
        QAccessibleActionInterface::pressAction()));
    ASSERT_TRUE(waitUntil(
        [&] { return model.derived().selectedGroup().rules.size() == rules.size() - 1; }));

    // Setting the field's text through accessibility updates domainInput at once and enables Add,
    // just as typing does.
    testing::setAccessibleText(editor.domainField(), QStringLiteral("news.example"));
    EXPECT_EQ(model.published().domainInput(), "news.example");
    EXPECT_TRUE(editor.addButton()->isEnabled());
    await(model.heartbeat().beat());
    settle();
    // A heartbeat after that text was set must leave it in the field.
    EXPECT_EQ(editor.domainField()->text(), QStringLiteral("news.example"));
    editor.addButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return model.derived().selectedGroup().rules.size() == rules.size(); }));
    EXPECT_EQ(model.derived().selectedGroup().rules.back().domain, "news.example");
}

// The rows form one named accessible list that is read before the field and the Add button, with
// one list item for each row in the order shown.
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
        // An object missing from the reading order gets read.size(), which places it after
        // everything else, so the comparisons below fail for it.
        return std::find(read.begin(), read.end(), object) - read.begin();
    };
    EXPECT_LT(at(editor.domainList()), at(editor.domainField()));
    EXPECT_LT(at(editor.domainField()), at(editor.addButton()));

    // Its items are the rows, in order, each a switch named by its domain,
    // holding its text and its remove button.
    const std::vector<Uuid> rows = editor.rowOrder();
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(list->childCount(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QAccessibleInterface* item = list->child(static_cast<int>(i));
        EXPECT_EQ(item, rowInterface(editor, rows[i]));
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), editor.shownRow(rows[i])->text);
        // Each item has exactly two children, the static text first and the button second.
        ASSERT_EQ(item->childCount(), 2);
        EXPECT_EQ(item->child(0)->role(), QAccessible::StaticText);
        EXPECT_EQ(item->child(1)->role(), QAccessible::Button);
    }
}

// A strict session written to the store behind the model's back makes it refuse a turned switch
// and a removal; the switch snaps back and no row is lost.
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

    // The press turns the switch off at once, before the model answers.
    editor.domainList()->pressRow(editor.indexOf(rules[0].id));
    EXPECT_FALSE(isChecked(editor, rules[0].id)); // the press shows at once
    ASSERT_TRUE(waitUntil([&] { return model.published().editorError().has_value(); }));
    settle();
    EXPECT_EQ(model.published().editorError(),
              "Strict sessions cannot be ended before their timer expires.");
    // After the refusal the row shows the stored value, checked again.
    EXPECT_TRUE(isChecked(editor, rules[0].id));

    // The error is dismissed so the next wait sees the error from the removal.
    model.dismissError();
    editor.domainList()->pressControl(editor.indexOf(rules[0].id),
                                      DomainRuleDelegate::removeControl);
    ASSERT_TRUE(waitUntil([&] { return model.published().editorError().has_value(); }));
    settle();
    // The refused removal leaves every row in place.
    EXPECT_EQ(editor.rowOrder().size(), rules.size());
}

// Pressing Add from the keyboard adds the domain, empties the field and disables Add, so the focus
// moves back to the field.
TEST(DomainEditorView, AfterAddTheFocusGoesBackToTheField) {
    RecoveredFixture fixture;
    DomainEditorView editor(*fixture.model, false);
    editor.show();
    editor.activateWindow();
    QTest::keyClicks(editor.domainField(), QStringLiteral("news.example"));
    // Tab focus reason makes the button take keyboard focus as a user reaching it by Tab would;
    // Space then activates it.
    editor.addButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return editor.addButton()->hasFocus(); }));
    QTest::keyClick(editor.addButton(), Qt::Key_Space);
    // Add turning disabled marks the end of the add, since it happens only once the field is
    // emptied.
    ASSERT_TRUE(waitUntil([&] { return !editor.addButton()->isEnabled(); }));
    settle();
    // "Add" is disabled with the field emptied: the next domain is typed
    // where the focus went.
    EXPECT_EQ(QApplication::focusWidget(), editor.domainField());
    EXPECT_EQ(domainsOf(fixture.model->derived().selectedGroup()).back(), "news.example");
}

// The list is one stop: Up and Down move between the rules, Space turns the
// one with the focus, Tab moves to its remove button, whose Space removes
// it; the focus then goes to the remove button of the rule that takes its
// place, and Tab goes on to the field.
TEST(DomainEditorView, TheKeyboardTurnsAndRemovesRulesWithTheFocusInPlace) {
    struct Case {
        const char* name;
        bool last;             // the last rule is removed, else the first
        std::size_t successor; // whose remove button has the focus then
    };
    // A separate fixture is made only to read the default rule count; each case below builds its
    // own fixture, so the cases don't see each other's removals.
    const std::size_t count = RecoveredFixture().model->derived().selectedGroup().rules.size();
    // At least three rules are needed so that the first and last cases remove different rules and
    // have distinct successors.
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
        editor.resize(600, 500);
        editor.show();
        editor.activateWindow();
        RowListView* list = editor.domainList();
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
        // End makes the last row current; otherwise focusing the list leaves the first row
        // current.
        if (c.last) {
            QTest::keyClick(list, Qt::Key_End);
        }
        const std::size_t removed = c.last ? count - 1 : 0;
        ASSERT_EQ(list->currentIndex(), editor.indexOf(rules[removed].id));
        // focusedPart -1 means the row itself has the focus, not one of its controls.
        EXPECT_EQ(list->focusedPart(), -1);

        // Space turns the current rule off.
        QTest::keyClick(list, Qt::Key_Space);
        ASSERT_TRUE(waitUntil(
            [&] { return !fixture.model->derived().selectedGroup().rules[removed].isEnabled; }));
        // Tab stays inside the list and moves to the current row's remove button.
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(list->focusedPart(), DomainRuleDelegate::removeControl);
        // Space on the remove button removes the rule; the focus must stay in the list on the
        // successor's remove button.
        QTest::keyClick(list, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return editor.rowOrder().size() == count - 1; }));
        settle();
        EXPECT_TRUE(list->hasFocus());
        EXPECT_EQ(list->currentIndex(), editor.indexOf(rules[c.successor].id));
        EXPECT_EQ(list->focusedPart(), DomainRuleDelegate::removeControl);
        // Tab from a remove button leaves the list for the domain field.
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), editor.domainField());
    }
}

// Removing the last rule hands the focus to the field.
TEST(DomainEditorView, RemovingTheLastRuleLeavesTheFocusInTheField) {
    PersistedState state = PersistedState::initial();
    // Keeping only the first rule makes its removal empty the group.
    state.groups.front().rules.resize(1);
    RecoveredFixture fixture(state);
    DomainEditorView editor(*fixture.model, false);
    editor.show();
    editor.activateWindow();
    RowListView* list = editor.domainList();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    // Tab reaches the only row's remove button, and Space removes it; the list then hides, and the
    // focus must go to the field.
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return editor.rowOrder().empty(); }));
    settle();
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), editor.domainField());
}

// A flexible session blocks its own copy of the group: a rule switched off
// or removed meanwhile stays blocked until it ends, and its row says so; a
// removed one keeps a row without a switch or a remove button, after the
// group's rules, which goes with the session.
TEST(DomainEditorView, DuringAFlexibleSessionARuleTurnedOffOrRemovedSaysItIsStillBlocked) {
    RecoveredFixture fixture;
    AppModel& model = *fixture.model;
    // The session starts before the editor is built, so the editor begins with a session already
    // active.
    await(model.blocking().startSession());
    ASSERT_EQ(model.published().blockingSessions().protectionStatus, ProtectionStatus::active);
    DomainEditorView editor(model, false);
    const std::vector<DomainRule> rules = model.derived().selectedGroup().rules;
    const QString still = QStringLiteral("still blocked until this session ends");

    // Turning the first rule off mid-session gives its row a note that it is still blocked, both
    // drawn and as the accessible description.
    editor.domainList()->pressRow(editor.indexOf(rules[0].id));
    ASSERT_TRUE(waitUntil([&] { return !model.derived().selectedGroup().rules[0].isEnabled; }));
    settle();
    EXPECT_EQ(editor.shownRow(rules[0].id)->note, still);
    EXPECT_EQ(rowInterface(editor, rules[0].id)->text(QAccessible::Description), still);

    // Removing the second rule drops its own row, but adds a removed row with its own key at the
    // end of the row order, so it is found from there rather than by rule id.
    editor.domainList()->pressControl(editor.indexOf(rules[1].id),
                                      DomainRuleDelegate::removeControl);
    ASSERT_TRUE(waitUntil(
        [&] { return model.derived().selectedGroup().rules.size() == rules.size() - 1; }));
    settle();
    EXPECT_FALSE(editor.indexOf(rules[1].id).isValid());
    const std::optional<DomainRow> gone = editor.shownRow(editor.rowOrder().back());
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->removed);
    EXPECT_EQ(gone->text, qtext(rules[1].domain));
    EXPECT_EQ(gone->note, QStringLiteral("removed; ") + still);
    QAccessibleInterface* row = rowInterface(editor, gone->key);
    // The removed row is not checkable and has only its text and note as accessible names, with no
    // remove button.
    EXPECT_FALSE(row->state().checkable);
    EXPECT_EQ(testing::accessibleNames(row), (QStringList{gone->text, gone->note}));

    // Ending the session drops the removed row and clears the note of the rule turned off.
    await(model.blocking().endFlexible());
    settle();
    EXPECT_EQ(editor.rowOrder().size(), rules.size() - 1);
    EXPECT_EQ(editor.shownRow(rules[0].id)->note, QString());
}

// A group of 30,000 rules (a restored backup) is a list over the model's
// rows on the blocking page: no widget per row, and every row in the
// accessibility tree, read as its rule, those below the page saying so.
TEST(DomainEditorView, ThirtyThousandRulesAreAllInTheTreeWithoutAWidgetEach) {
    constexpr int count = 30'000;
    PersistedState state = PersistedState::initial();
    std::vector<DomainRule>& rules = state.groups.front().rules;
    rules.clear();
    for (int i = 0; i < count; ++i) {
        // Every third rule, where i % 3 is 0, is disabled, so the checked states vary along the
        // list.
        rules.push_back({Uuid::random(), "site-" + std::to_string(i) + ".example", i % 3 != 0});
    }
    RecoveredFixture fixture(state);
    BlockingDashboardView page(*fixture.model);
    page.resize(828, 700);
    page.show();
    settle();
    const DomainEditorView& editor = *page.domainEditor();

    // Fewer than 30 child widgets in all shows that rows are drawn by the delegate and not built
    // as widgets.
    EXPECT_LT(editor.findChildren<QWidget*>().size(), 30);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(editor.domainList());
    ASSERT_EQ(list->childCount(), count);
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_TRUE(row) << i;
        ASSERT_EQ(row->text(QAccessible::Name), qtext(rules[static_cast<std::size_t>(i)].domain));
        ASSERT_EQ(row->state().checked, i % 3 != 0) << i;
        // indexOfChild must give back the same position, so each interface matches its own row.
        ASSERT_EQ(list->indexOfChild(row), i);
    }
    // Only rows in the visible viewport are on screen; the last row lies far below it and reports
    // offscreen.
    EXPECT_FALSE(list->child(0)->state().offscreen);
    EXPECT_TRUE(list->child(count - 1)->state().offscreen);
}

} // namespace
} // namespace kestrelane
