/*
 * Exercises BlockingDashboardView over a recovered model: the start card with its duration and
 * mode pickers and custom-minutes stepper, the session card while a session runs, the domain
 * editor's locking, and where keyboard focus lands. Each test builds a fresh fixture and page,
 * drives it by clicks, keys or accessibility actions, or changes the model directly, then calls
 * settle() before reading widgets, since the page shows model changes only after events are
 * processed. The fixture's runner can hold a write open or make it fail, which lets tests see the
 * page between a session starting and its protection becoming active.
 */
#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/dashboard/DomainEditorView.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/SegmentedPicker.h"
#include "ui/toolkit/Stepper.h"
#include "ui/toolkit/SymbolLabel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace kestrelane {
namespace {

using testing::await;
using testing::RecoveredFixture;
using testing::settle;
using testing::waitUntil;

// The accessible name of each segment in order, compared by the tests with the expected labels.
QStringList segmentLabels(const SegmentedPicker& picker) {
    QStringList labels;
    for (int i = 0; i < picker.count(); ++i) {
        labels << picker.segment(i)->accessibleName();
    }
    return labels;
}

// Every control of the domain editor, with whether it is enabled: each
// row's switch and remove button as assistive technology finds them.
std::vector<bool> editorControlsEnabled(const DomainEditorView& editor) {
    // Rows are read through the list's accessibility tree, taking each row's last accessible child
    // as its remove button. Two entries per row, then the field and Add, so five rows give 12
    // entries.
    std::vector<bool> enabled;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(editor.domainList());
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        enabled.push_back(!row->state().disabled);
        QAccessibleInterface* remove = row->child(row->childCount() - 1);
        enabled.push_back(!remove->state().disabled);
    }
    enabled.push_back(editor.domainField()->isEnabled());
    enabled.push_back(editor.addButton()->isEnabled());
    return enabled;
}

TEST(BlockingDashboardView, WithoutASessionOffersTheStartCard) {
    RecoveredFixture fixture;
    BlockingDashboardView page(*fixture.model);

    EXPECT_EQ(page.header()->title()->text(), QStringLiteral("Website Blocking"));
    EXPECT_EQ(page.header()->subtitle()->text(),
              QStringLiteral("Protect a task or start a standalone blocking session."));
    EXPECT_TRUE(page.sessionCard()->isHidden());
    EXPECT_FALSE(page.startCard()->isHidden());
    EXPECT_EQ(segmentLabels(*page.durationPicker()),
              (QStringList{"25 min", "1 hour", "4 hours", "Custom"}));
    // Index 0 of each picker is the starting choice: 25 minutes and Flexible.
    EXPECT_EQ(page.durationPicker()->currentIndex(), 0);
    EXPECT_EQ(segmentLabels(*page.modePicker()), (QStringList{"Flexible", "Strict"}));
    EXPECT_EQ(page.modePicker()->currentIndex(), 0);
    EXPECT_TRUE(page.customMinutes()->isHidden());
    EXPECT_EQ(page.startButton()->text(), QStringLiteral("Start Blocking"));
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_FALSE(page.domainEditor()->isLocked());

    // "Custom" shows the stepper with the model's minutes.
    page.durationPicker()->segment(3)->click();
    // The click writes the model at once; only the page's own refresh needs settle().
    EXPECT_EQ(fixture.model->published().durationChoice(), DurationChoice::custom);
    settle();
    EXPECT_FALSE(page.customMinutes()->isHidden());
    EXPECT_EQ(page.customMinutes()->label()->text(), QStringLiteral("90 minutes"));
    // Named by what it sets, its value as value.
    QAccessibleInterface* minutes = QAccessible::queryAccessibleInterface(page.customMinutes());
    EXPECT_EQ(minutes->text(QAccessible::Name), QStringLiteral("Custom minutes"));
    EXPECT_EQ(minutes->text(QAccessible::Value), QStringLiteral("90 minutes"));
    EXPECT_EQ(minutes->valueInterface()->currentValue().toInt(), 90);
    // A step writes the model immediately: 90 becomes 91 without settling.
    page.customMinutes()->stepUp();
    EXPECT_EQ(fixture.model->published().customMinutes(), 91);

    // The stepper stops at both ends of its range.
    for (const auto& [start, up, expected, label] :
         {std::tuple{2, false, 1, "1 minutes"}, std::tuple{1, false, 1, "1 minutes"},
          std::tuple{1439, true, 1440, "1440 minutes"},
          std::tuple{1440, true, 1440, "1440 minutes"}}) {
        // Each case sets the model, steps once and checks the clamp: 2 down gives 1, 1 down stays
        // 1, 1439 up gives 1440, 1440 up stays 1440. The label keeps "minutes" even at 1.
        fixture.model->setCustomMinutes(start);
        settle();
        up ? page.customMinutes()->stepUp() : page.customMinutes()->stepDown();
        settle();
        EXPECT_EQ(fixture.model->published().customMinutes(), expected) << start;
        EXPECT_EQ(page.customMinutes()->label()->text(), QString::fromUtf8(label));
    }

    // The loop left 1440 in the model; choosing one hour hides the stepper without touching that
    // value.
    page.durationPicker()->segment(1)->click();
    page.modePicker()->segment(1)->click();
    settle();
    EXPECT_TRUE(page.customMinutes()->isHidden());
    EXPECT_EQ(fixture.model->published().durationChoice(), DurationChoice::oneHour);
    EXPECT_EQ(fixture.model->published().selectedMode(), SessionMode::strict);
    EXPECT_EQ(page.modePicker()->currentIndex(), 1);
    // The model's value survives while the stepper is hidden.
    EXPECT_EQ(fixture.model->published().customMinutes(), 1440);
}

TEST(BlockingDashboardView, TheStartCardsRowsLineUpAtEveryFontSize) {
    // A font scope, fixture and page per size, so each page is laid out at that size from the
    // start and the font is restored after each pass.
    for (const int points : testing::uiFontSizes) {
        SCOPED_TRACE(points);
        const testing::ApplicationFontSize font(points);
        RecoveredFixture fixture;
        // Custom is chosen before the page is built so the stepper is shown and can be measured.
        fixture.model->setDurationChoice(DurationChoice::custom);
        BlockingDashboardView page(*fixture.model);
        page.resize(620, 680);
        page.show();
        settle();
        // The x of a widget's origin in page coordinates, so widgets in different containers
        // compare directly.
        const auto left = [&](const QWidget* widget) { return widget->mapTo(&page, QPoint()).x(); };
        // The segments of both pickers, and the stepper under them, start
        // in one column, right of the widest title.
        EXPECT_EQ(left(page.durationPicker()), left(page.modePicker()));
        EXPECT_EQ(left(page.customMinutes()), left(page.durationPicker()));
        EXPECT_EQ(page.durationPicker()->width(), page.modePicker()->width());
        for (const QString& title : {QStringLiteral("Duration"), QStringLiteral("Mode")}) {
            // The card's left edge plus its padding plus the title's width in body text must stay
            // left of the pickers, so neither title runs under a segment.
            EXPECT_LT(left(page.startCard()) + Card::padding +
                          QFontMetrics(textStyleFont(TextStyle::body)).horizontalAdvance(title),
                      left(page.durationPicker()));
        }
    }
}

TEST(BlockingDashboardView, StrictAndACustomDurationCanBeChosenWithoutAMouse) {
    RecoveredFixture fixture;
    BlockingDashboardView page(*fixture.model);
    page.show();
    settle();

    // A screen reader presses the segments: the model follows and keeps the
    // choice across heartbeats.
    ASSERT_TRUE(testing::doAccessibleAction(page.modePicker()->segment(1),
                                            QAccessibleActionInterface::pressAction()));
    // The duration segment answers the toggle action as well as press; index 3 is Custom.
    ASSERT_TRUE(testing::doAccessibleAction(page.durationPicker()->segment(3),
                                            QAccessibleActionInterface::toggleAction()));
    EXPECT_EQ(fixture.model->published().selectedMode(), SessionMode::strict);
    EXPECT_EQ(fixture.model->published().durationChoice(), DurationChoice::custom);
    QAccessibleInterface* minutes = QAccessible::queryAccessibleInterface(page.customMinutes());
    ASSERT_TRUE(minutes && minutes->valueInterface());
    settle();
    EXPECT_FALSE(page.customMinutes()->isHidden());
    // Setting the value through the value interface writes the model at once.
    minutes->valueInterface()->setCurrentValue(45);
    EXPECT_EQ(fixture.model->published().customMinutes(), 45);
    // Two heartbeats, each a second later, must leave the picker indices and the stepper value as
    // chosen.
    for (int beat = 0; beat < 2; ++beat) {
        fixture.clock.advance(1);
        await(fixture.model->heartbeat().beat());
        settle();
        EXPECT_EQ(page.modePicker()->currentIndex(), 1);
        EXPECT_EQ(page.durationPicker()->currentIndex(), 3);
        EXPECT_EQ(page.customMinutes()->value(), 45);
    }
    EXPECT_TRUE(
        QAccessible::queryAccessibleInterface(page.modePicker()->segment(1))->state().checked);

    // The arrow keys choose too.
    page.activateWindow();
    page.modePicker()->segment(1)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page.modePicker()->segment(1)->hasFocus(); }));
    // Left from Strict at index 1 moves to Flexible, and the model changes on the keypress itself.
    QTest::keyClick(page.modePicker()->segment(1), Qt::Key_Left);
    EXPECT_EQ(fixture.model->published().selectedMode(), SessionMode::flexible);

    // The model's own changes show without being written back.
    fixture.model->setDurationChoice(DurationChoice::fourHours);
    // Four hours is index 2; custom minutes stay 45 because the hidden stepper's value is not
    // written back.
    settle();
    EXPECT_EQ(page.durationPicker()->currentIndex(), 2);
    EXPECT_TRUE(page.customMinutes()->isHidden());
    EXPECT_EQ(fixture.model->published().customMinutes(), 45);
}

TEST(BlockingDashboardView, AFlexibleSessionCanBeEndedAndLeavesTheEditorOpen) {
    RecoveredFixture fixture;
    BlockingDashboardView page(*fixture.model);

    // With the starting choices, 25 minutes and Flexible, so the countdown starts at 25:00.
    page.startButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->published().blockingSessions().protectionStatus ==
               ProtectionStatus::active;
    }));
    settle();

    EXPECT_EQ(page.header()->title()->text(), QStringLiteral("Focus Active"));
    // What runs, not what could be started.
    EXPECT_EQ(page.header()->subtitle()->text(),
              QStringLiteral("A standalone blocking session runs: the domains below stay blocked "
                             "until it ends."));
    EXPECT_FALSE(page.sessionCard()->isHidden());
    EXPECT_TRUE(page.startCard()->isHidden());
    EXPECT_EQ(page.countdown()->text(), QStringLiteral("25:00"));
    EXPECT_EQ(page.modeLine()->text(), QStringLiteral("Flexible session"));
    EXPECT_EQ(page.sessionGroup()->text(), QStringLiteral("Social Distractions"));
    EXPECT_FALSE(page.endSessionButton()->isHidden());
    EXPECT_FALSE(page.domainEditor()->isLocked());
    EXPECT_TRUE(page.domainEditor()->lockedLabel()->isHidden());
    // In a flexible session every switch and remove button stays enabled.
    const auto enabled = editorControlsEnabled(*page.domainEditor());
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), false), 1); // "Add", field empty

    // Moves the published time 25 * 60 = 1500 seconds, the whole session, showing the countdown
    // reaches 00:00 without a heartbeat.
    testing::published(*fixture.model).setNow(fixture.clock.now().advanced(25 * 60));
    settle();
    EXPECT_EQ(page.countdown()->text(), QStringLiteral("00:00"));

    page.endSessionButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return !fixture.model->published().blockingSessions().activeSession; }));
    settle();
    EXPECT_TRUE(page.sessionCard()->isHidden());
    EXPECT_FALSE(page.startCard()->isHidden());
    EXPECT_EQ(page.header()->title()->text(), QStringLiteral("Website Blocking"));
    EXPECT_EQ(page.header()->subtitle()->text(),
              QStringLiteral("Protect a task or start a standalone blocking session."));
    // Once the session ends, the hosts file must no longer name facebook.com.
    EXPECT_EQ(fixture.hostsText().find("facebook.com"), std::string::npos);
}

TEST(BlockingDashboardView, ATasksSessionIsSaidToProtectThatTask) {
    // The task is linked to the first blocking group, so starting it starts a session for that
    // group.
    PersistedState state = PersistedState::initial();
    FocusTask task =
        testing::makeTask("Write the report", std::nullopt, testing::AppFixture::start());
    task.blockingGroupID = state.groups.front().id;
    state.tasks = {task};
    RecoveredFixture fixture(state);
    BlockingDashboardView page(*fixture.model);

    await(fixture.model->tasks().startTask(fixture.model->derived().tasks().front()));
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->published().blockingSessions().protectionStatus ==
               ProtectionStatus::active;
    }));
    settle();
    EXPECT_EQ(page.header()->subtitle()->text(),
              QStringLiteral("Blocking protects your focus on \u201cWrite the report\u201d."));
}

TEST(BlockingDashboardView, AStrictSessionLocksTheEditorUntilTheEngineEndsIt) {
    RecoveredFixture fixture;
    BlockingDashboardView page(*fixture.model);
    // Index 1 in each picker: one hour and Strict.
    page.durationPicker()->segment(1)->click();
    page.modePicker()->segment(1)->click();

    page.startButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->published().blockingSessions().protectionStatus ==
               ProtectionStatus::active;
    }));
    settle();

    const auto expectLocked = [&] {
        EXPECT_EQ(page.modeLine()->text(), QStringLiteral("Strict session"));
        EXPECT_TRUE(page.endSessionButton()->isHidden());
        EXPECT_TRUE(page.domainEditor()->isLocked());
        EXPECT_FALSE(page.domainEditor()->lockedLabel()->isHidden());
        EXPECT_EQ(page.domainEditor()->lockedLabel()->text(), QStringLiteral("Locked"));
        const auto enabled = editorControlsEnabled(*page.domainEditor());
        // Five rows with two controls each plus the field and Add: 12 entries, none of them
        // enabled.
        EXPECT_EQ(enabled.size(), 5u * 2 + 2);
        EXPECT_EQ(std::count(enabled.begin(), enabled.end(), true), 0);
    };
    // One hour shows as hours, minutes and seconds.
    EXPECT_EQ(page.countdown()->text(), QStringLiteral("01:00:00"));
    expectLocked();

    // Typed text does not unlock "Add".
    fixture.model->setDomainInput("news.example");
    settle();
    expectLocked();

    // The countdown has run out, but the engine still holds the session.
    testing::published(*fixture.model).setNow(fixture.clock.now().advanced(3600));
    settle();
    EXPECT_EQ(page.countdown()->text(), QStringLiteral("00:00"));
    expectLocked();

    // Only a heartbeat after the fixture's clock moves lets the engine end the session. Then every
    // control is enabled again, Add included, because the domain field still holds the typed text.
    fixture.clock.advance(3600);
    await(fixture.model->heartbeat().beat());
    settle();
    EXPECT_FALSE(fixture.model->published().blockingSessions().activeSession);
    EXPECT_FALSE(page.startCard()->isHidden());
    EXPECT_FALSE(page.domainEditor()->isLocked());
    const auto enabled = editorControlsEnabled(*page.domainEditor());
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), false), 0);
}

TEST(BlockingDashboardView, TheTitleReadsFocusActiveOnlyWhileProtectionIsActive) {
    RecoveredFixture fixture;
    BlockingDashboardView page(*fixture.model);

    // The engine shows the session before the write is approved.
    fixture.runner->setBlocking(true);
    page.startButton()->click();
    // The held write leaves a session in place while protection is not yet active, and the title
    // must not claim it is.
    ASSERT_TRUE(waitUntil([&] { return fixture.runner->waiting(); }));
    ASSERT_TRUE(waitUntil(
        [&] { return fixture.model->published().blockingSessions().activeSession.has_value(); }));
    settle();
    EXPECT_FALSE(page.sessionCard()->isHidden());
    EXPECT_EQ(page.header()->title()->text(), QStringLiteral("Website Blocking"));

    fixture.runner->release();
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->published().blockingSessions().protectionStatus ==
               ProtectionStatus::active;
    }));
    settle();
    EXPECT_EQ(page.header()->title()->text(), QStringLiteral("Focus Active"));

    // The block went missing and cannot be written again: attention needed,
    // the session is still held.
    testing::writeTextFile(fixture.hostsFile, "127.0.0.1 localhost\n");
    // Makes the next write fail; with the block gone from the hosts file, the retry cannot restore
    // it.
    fixture.runner->setFailure("disk full");
    await(fixture.model->blocking().retryProtection());
    settle();
    ASSERT_EQ(fixture.model->published().blockingSessions().protectionStatus,
              ProtectionStatus::attentionRequired);
    EXPECT_EQ(page.header()->title()->text(), QStringLiteral("Website Blocking"));
    EXPECT_FALSE(page.sessionCard()->isHidden());
}

TEST(BlockingDashboardView, ARefusedStartLeavesTheStartCardAndTheEnginesMessage) {
    RecoveredFixture fixture;
    BlockingDashboardView page(*fixture.model);
    DomainEditorView& editor = *page.domainEditor();

    // Switching every domain off is allowed.
    for (const Uuid& id : editor.rowOrder()) {
        // Each press toggles one row's switch; the wait below expects every press to have switched
        // a domain off.
        editor.domainList()->pressRow(editor.indexOf(id));
    }
    ASSERT_TRUE(waitUntil([&] {
        const auto rules = fixture.model->derived().selectedGroup().rules;
        return std::none_of(rules.begin(), rules.end(),
                            [](const DomainRule& rule) { return rule.isEnabled; });
    }));

    // The refusal comes from the model: no session, and the runner was never called to write.
    page.startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->published().editorError().has_value(); }));
    settle();
    EXPECT_EQ(fixture.model->published().editorError(),
              "Enable at least one domain before starting.");
    EXPECT_FALSE(fixture.model->published().blockingSessions().activeSession);
    EXPECT_FALSE(page.startCard()->isHidden());
    EXPECT_EQ(fixture.runner->calls(), 0);
}

TEST(BlockingDashboardView, TheFocusGoesToTheControlThatTookTheUsedOnesPlace) {
    struct Case {
        const char* name;
        bool strict;
    };
    // The same keyboard start in both modes; only the flexible one has an End Session button for
    // the focus to move to.
    const Case cases[] = {{"a flexible session", false}, {"a strict session", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveredFixture fixture;
        BlockingDashboardView page(*fixture.model);
        page.resize(760, 900);
        page.show();
        page.activateWindow();
        // The mode is chosen by mouse; focus is then put on the start button with a Tab reason, as
        // a keyboard user would reach it.
        page.modePicker()->segment(c.strict ? 1 : 0)->click();

        // Pressed from the keyboard, "Start Blocking" gives way to the
        // session card: the focus goes to "End Session", never on to a
        // domain's switch, whose Space would let the domain through.
        page.startButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return page.startButton()->hasFocus(); }));
        // Space on the focused button starts the session and hides the very button that held
        // focus.
        QTest::keyClick(page.startButton(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !page.sessionCard()->isHidden(); }));
        settle();
        QWidget* focused = QApplication::focusWidget();
        // A domain's switch is a checkbox, so no checkbox may end up with the focus.
        EXPECT_FALSE(qobject_cast<QCheckBox*>(focused));
        if (c.strict) {
            // Nothing of a strict session can be pressed: the page itself.
            EXPECT_EQ(focused, &page);
            // A strict session has no End Session to press, so the rest of the case is skipped.
            continue;
        }
        EXPECT_EQ(focused, page.endSessionButton());

        // "End Session" gives way to "Start Blocking" again.
        QTest::keyClick(page.endSessionButton(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return page.sessionCard()->isHidden(); }));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), page.startButton());
    }
}

} // namespace
} // namespace kestrelane
