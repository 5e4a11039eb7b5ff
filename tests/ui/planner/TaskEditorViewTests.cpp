/*
 * Drives the task editor sheet through its widgets, its keyboard and its accessibility interfaces,
 * then checks what the sheet hands back. Most tests build an Editor, which shows a TaskEditorView
 * over one planner task. It records each save callback's task and TimeSpent flag, and counts
 * dismissals; its save() clicks Save and expects exactly one of each. Two tests instead go through
 * makeTaskEditor and a PlannerFixture model, so saves travel through saveTask and heartbeats run
 * while the sheet is open. Editor always passes the instant `opened`, which lies 42.25 seconds
 * past openedMinute, so tests can tell that an offered start is cut to its whole minute.
 */
#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/SessionEngineState.h"
#include "app/TaskActions.h"
#include "app/TaskDraft.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Stepper.h"
#include "ui/window/Pages.h"
#include "ui/window/TaskEditorRequest.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

namespace kestrelane {
namespace {

using testing::await;
using testing::december;
using testing::PlannerFixture;
using testing::plannerTask;
using testing::settle;
using testing::waitUntil;

// Sits 42.25 seconds into the opening minute. A start offered from it and saved as openedMinute
// therefore shows that the seconds are dropped.
const Instant opened = testing::AppFixture::start().advanced(42.25);
// The minute the editor opened in (09:00): the start it offers.
const Instant openedMinute = testing::AppFixture::start();

// The editor over `task`, recording what it hands back.
struct Editor {
    // groups fill the blocking picker after None. calendar defaults to UTC with en_US formatting,
    // and the clock-change test swaps in Berlin.
    explicit Editor(const FocusTask& task, std::vector<DomainGroup> groups = {},
                    const Calendar& calendar = Calendar::forLocale("UTC", "en_US"))
        : view(
              task, std::move(groups),
              [this](const FocusTask& edited, TimeSpent timeSpent) {
                  // Each save is kept together with its TimeSpent flag, so tests can check both
                  // the edited task and whether its time spent is to be replaced.
                  saves.push_back({edited, timeSpent});
              },
              [this] { ++dismissals; }, opened, calendar) {
        // Shown and settled before any test reads state: isVisible() is only true inside a shown
        // window, and geometry is final only after pending events run.
        view.show();
        settle();
    }

    // Saves and returns the one task handed back.
    FocusTask save() {
        view.saveButton()->click();
        EXPECT_EQ(saves.size(), 1u);
        EXPECT_EQ(dismissals, 1);
        // Returning a default task when nothing was saved lets the failed expectation above be
        // reported without reading from an empty vector.
        return saves.empty() ? FocusTask{} : saves.back().first;
    }

    // Its callbacks touch saves and dismissals only when invoked, which happens after construction
    // has finished.
    TaskEditorView view;
    std::vector<std::pair<FocusTask, TimeSpent>> saves;
    int dismissals = 0;
};

// Replaces the field's text as a user would: select all, delete, type.
void retype(QLineEdit* field, const QString& text) {
    // Ctrl+A then Backspace empties the field the way a user would, so the view's text-change
    // handling also runs for an empty title.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar character : text) {
        // Key_unknown with explicit text lets any character, such as an em space, be typed without
        // a matching key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
}

// Builds the shared task titled "Prepare the talk". adjust may change any field before the editor
// sees it.
FocusTask task(const std::function<void(FocusTask&)>& adjust = {}) {
    return plannerTask("Prepare the talk", december(14), adjust);
}

// Where a field draws the first character of its text, in the editor.
int textStart(const TaskEditorView& editor, QLineEdit* title) {
    // The cursor rectangle follows the cursor. The cursor is moved to 0 to find where the first
    // character is drawn, then put back so the test's own cursor checks are undisturbed.
    const int cursor = title->cursorPosition();
    title->setCursorPosition(0);
    const QPoint start = title->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    title->setCursorPosition(cursor);
    // Mapping to the editor puts both fields' measurements in one coordinate space so they can be
    // compared.
    return title->mapTo(&editor, start).x();
}

int textStart(const TaskEditorView& editor, QPlainTextEdit* notes) {
    // A fresh QTextCursor on the document sits at position 0. cursorRect reports in viewport
    // coordinates, which is why the mapping starts from the viewport.
    const QPoint start = notes->cursorRect(QTextCursor(notes->document())).center();
    return notes->viewport()->mapTo(&editor, start).x();
}

TEST(TaskEditor, ALongTitleShowsItsStartWhereTheNotesStart) {
    const std::string title =
        "Finish the quarterly report for the finance committee and the board & send it to Ana "
        "before Friday";
    // Repeated for each UI font size, since text metrics and field padding change with the font.
    for (const int points : testing::uiFontSizes) {
        SCOPED_TRACE(points);
        const testing::ApplicationFontSize font(points);
        Editor editor(task([&](FocusTask& t) {
            t.title = title;
            t.notes = "Slides";
        }));
        QLineEdit* field = editor.view.titleField();
        // Opened at its start, not scrolled to its end.
        EXPECT_EQ(field->cursorPosition(), 0);
        // With the cursor at 0, this rectangle marks the first character. A centre within the
        // first quarter of the field shows the long text is not scrolled.
        const QRect first = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_GE(first.center().x(), 0);
        EXPECT_LT(first.center().x(), field->width() / 4);
        // The two texts start in one column.
        EXPECT_NEAR(textStart(editor.view, field), textStart(editor.view, editor.view.notesField()),
                    1);
    }
}

TEST(TaskEditor, TheEstimateShows25WhenUnsetAndStepsByFive) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> stored;
        int steps; // +1 up, -1 down, 0 untouched
        const char* shown;
        std::optional<std::int64_t> saved;
    };
    // Unset shows 25 but saves nothing unless stepped, and a step moves five minutes from 25,
    // giving 30 or 20. Stored values outside the range show and save as stored. One step down from
    // 1440 is expected to give 720, not 1435, so a step from outside the range is not a plain
    // subtraction. From 5, a step up gives 10.
    const Case cases[] = {
        {"unset, untouched", std::nullopt, 0, "25 min", std::nullopt},
        {"unset, up", std::nullopt, 1, "25 min", 30},
        {"unset, down", std::nullopt, -1, "25 min", 20},
        {"below the range", 0, 0, "0 min", 0},
        {"above the range", 1440, 0, "1440 min", 1440},
        {"above the range, down", 1440, -1, "1440 min", 720},
        {"at the minimum, up", 5, 1, "5 min", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(task([&](FocusTask& t) { t.estimatedMinutes = c.stored; }));
        Stepper* stepper = editor.view.estimateStepper();
        EXPECT_EQ(stepper->label()->text(), QString::fromUtf8(c.shown));
        if (c.steps > 0) {
            stepper->stepUp();
        } else if (c.steps < 0) {
            stepper->stepDown();
        }
        // Compares the optional itself, so an untouched unset estimate must stay nullopt rather
        // than become the 25 shown.
        EXPECT_EQ(editor.save().estimatedMinutes, c.saved);
    }
}

TEST(TaskEditor, TheTimeSpentIsWrittenOnlyWhenTheUserChangesIt) {
    struct Case {
        const char* name;
        double stored;
        int steps;
        const char* shown;
        double handedBack;
        TimeSpent timeSpent;
    };
    using enum TimeSpent;
    // Shown minutes are the stored seconds over 60, cut down: 1530 s is 25.5 minutes, shown as
    // 25m; 7500 s is 2h 5m; negative or NaN shows 0. Untouched, the task carries the whole minutes
    // (1500) but the flag is keepStored. A step moves five minutes from the shown value (1800 or
    // 1200) and sets replace. Up then down returns to 25 minutes and to keepStored, so the flag
    // follows the value, not whether a step happened.
    const Case cases[] = {
        {"seconds past the minute, untouched", 1530, 0, "Time spent: 0h 25m", 1500, keepStored},
        {"hours and minutes", 7500, 0, "Time spent: 2h 5m", 7500, keepStored},
        {"negative", -90, 0, "Time spent: 0h 0m", 0, keepStored},
        {"not a number", std::nan(""), 0, "Time spent: 0h 0m", 0, keepStored},
        {"changed up", 1530, 1, "Time spent: 0h 25m", 1800, replace},
        {"changed down", 1530, -1, "Time spent: 0h 25m", 1200, replace},
        {"changed and changed back", 1530, 2, "Time spent: 0h 25m", 1500, keepStored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(task([&](FocusTask& t) { t.accumulatedFocusSeconds = c.stored; }));
        Stepper* stepper = editor.view.timeSpentStepper();
        EXPECT_EQ(stepper->label()->text(), QString::fromUtf8(c.shown));
        if (c.steps == 1) {
            stepper->stepUp();
        } else if (c.steps == -1) {
            stepper->stepDown();
        } else if (c.steps == 2) {
            stepper->stepUp();
            stepper->stepDown();
        }
        const FocusTask saved = editor.save();
        EXPECT_EQ(saved.accumulatedFocusSeconds, c.handedBack);
        // Checks the flag passed to the callback, separately from the seconds carried in the task.
        EXPECT_EQ(editor.saves.back().second, c.timeSpent);
    }
}

// Through the editor seam of the main window and the model, to the file.
TEST(TaskEditor, SavingUntouchedKeepsTheStoredFocusedSeconds) {
    // 1530 stored seconds, shown as 25 minutes.
    PlannerFixture fixture({task([](FocusTask& t) { t.accumulatedFocusSeconds = 1530; })});
    QWidget sheet;
    QFuture<void> saving;
    // Each call builds a fresh request from the model's current derived task, so every reopened
    // editor sees values written since the previous save.
    const auto open = [&] {
        TaskEditorRequest request{
            .input = taskEditorInput(*fixture.model, fixture.model->derived().tasks()[0]),
            .onSave =
                [&](const FocusTask& edited, TimeSpent timeSpent) {
                    // Keeps the future from saveTask so saveAndWait can block until the model has
                    // written the task.
                    saving = fixture.model->tasks().saveTask(edited, timeSpent);
                },
            .dismiss = [] {},
        };
        return qobject_cast<TaskEditorView*>(
            makeTaskEditor(std::move(request), fixture.context, &sheet));
    };
    // Waits for the write to finish before any check reads the stored state, and requires that no
    // editor error was published.
    const auto saveAndWait = [&](TaskEditorView* editor) {
        editor->saveButton()->click();
        await(saving);
        EXPECT_FALSE(fixture.model->published().editorError());
    };

    TaskEditorView* editor = open();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->timeSpentStepper()->label()->text(), QStringLiteral("Time spent: 0h 25m"));
    // The field opens at the start of the title.
    QTest::keyClick(editor->titleField(), Qt::Key_End);
    QTest::keyClicks(editor->titleField(), QStringLiteral(" again"));
    saveAndWait(editor);
    // Only the title changed, so keepStored lets the stored 1530 seconds survive, although the
    // editor's task carried 1500.
    EXPECT_EQ(fixture.stored("Prepare the talk again").accumulatedFocusSeconds, 1530);

    // Time added while the editor is open (a pause closing a segment) stays.
    editor = open();
    ASSERT_TRUE(editor);
    // Start, 95 seconds, a beat and a pause close a segment: 1530 + 95 = 1625 seconds, written
    // while this editor still shows 25 minutes.
    await(fixture.model->tasks().startTask(fixture.model->derived().tasks()[0]));
    fixture.clock.advance(95);
    await(fixture.model->heartbeat().beat());
    await(fixture.model->tasks().pauseRunningTask());
    ASSERT_EQ(fixture.model->derived().tasks()[0].accumulatedFocusSeconds, 1625);
    // Untouched time spent keeps what is stored now, 1625, not the 1500 this editor was opened
    // with.
    saveAndWait(editor);
    EXPECT_EQ(fixture.readState().tasks[0].accumulatedFocusSeconds, 1625);

    // A change replaces it with the minutes shown: 27 and one step of 5.
    editor = open();
    ASSERT_TRUE(editor);
    // Opened after the pause: 1625 / 60 is 27.08, shown as 27, and one step up replaces the stored
    // value with 32 minutes.
    editor->timeSpentStepper()->stepUp();
    saveAndWait(editor);
    EXPECT_EQ(fixture.readState().tasks[0].accumulatedFocusSeconds, (27 + 5) * 60);
}

TEST(TaskEditor, TypingSurvivesHeartbeats) {
    // The task is active from the fixture's start, so the heartbeats below act on a running task
    // while the title is being edited.
    PlannerFixture fixture({task([](FocusTask& t) {
        t.status = TaskStatus::active;
        t.startedAt = testing::AppFixture::start();
        t.activeSegmentStartedAt = testing::AppFixture::start();
    })});
    QWidget sheet;
    TaskEditorRequest request{
        .input = taskEditorInput(*fixture.model, fixture.model->derived().tasks()[0]),
        .onSave = [](const FocusTask&, TimeSpent) {},
        .dismiss = [] {},
    };
    auto* editor =
        qobject_cast<TaskEditorView*>(makeTaskEditor(std::move(request), fixture.context, &sheet));
    ASSERT_TRUE(editor);
    // Focus needs a shown, active window. waitUntil gives the window system time to grant it.
    sheet.show();
    sheet.activateWindow();
    QLineEdit* title = editor->titleField();
    title->setFocus();
    ASSERT_TRUE(waitUntil([&] { return title->hasFocus(); }));

    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" for Friday"));
    // The text is now 27 characters and one Left puts the cursor at 26. QLineEdit::setText would
    // move the cursor to the end, so 26 after each beat shows the field was not reset.
    QTest::keyClick(title, Qt::Key_Left);
    // Three beats, one second apart, each settled so any refresh it triggers has reached the
    // widgets before the checks.
    for (int beat = 0; beat < 3; ++beat) {
        fixture.clock.advance(1);
        await(fixture.model->heartbeat().beat());
        settle();
        EXPECT_EQ(title->text(), QStringLiteral("Prepare the talk for Friday"));
        EXPECT_EQ(title->cursorPosition(), 26);
        EXPECT_TRUE(title->hasFocus());
    }
}

TEST(TaskEditor, TheStartSwitchShowsThePickerAndSavesTheStart) {
    const Instant scheduled = Instant::fromUnixSeconds(1797253200); // Mon 14 Dec 13:00 UTC
    {
        SCOPED_TRACE("a task with a start");
        Editor editor(task([&](FocusTask& t) { t.scheduledStart = scheduled; }));
        EXPECT_TRUE(editor.view.scheduleSwitch()->isChecked());
        EXPECT_TRUE(editor.view.startPicker()->isVisible());
        EXPECT_EQ(editor.view.startPicker()->time(), QTime(13, 0));
        EXPECT_EQ(editor.view.startPicker()->date(), QDate(2026, 12, 14));
        // The picker shows 13:00 under the default UTC calendar; picking 15:30 moves the saved
        // start by 2.5 hours.
        editor.view.startPicker()->setTime(QTime(15, 30));
        EXPECT_EQ(editor.save().scheduledStart, scheduled.advanced(2.5 * 3600));
    }
    {
        SCOPED_TRACE("a task without one: switched on, it offers the minute the editor opened in");
        Editor editor(task());
        EXPECT_FALSE(editor.view.scheduleSwitch()->isChecked());
        EXPECT_FALSE(editor.view.startPicker()->isVisible());
        editor.view.scheduleSwitch()->click();
        EXPECT_TRUE(editor.view.startPicker()->isVisible());
        // Off and on again still offers the opened minute, with the 42.25 seconds dropped.
        editor.view.scheduleSwitch()->click();
        editor.view.scheduleSwitch()->click();
        EXPECT_EQ(editor.save().scheduledStart, openedMinute);
    }
    {
        SCOPED_TRACE("a start that is no number is passed back as stored");
        // A NaN start counts as present, so the switch shows on. Left untouched, it is handed back
        // still not finite.
        Editor editor(task([&](FocusTask& t) { t.scheduledStart = Instant(std::nan("")); }));
        EXPECT_TRUE(editor.view.scheduleSwitch()->isChecked());
        const std::optional<Instant> saved = editor.save().scheduledStart;
        ASSERT_TRUE(saved);
        EXPECT_FALSE(saved->isFinite());
    }
    {
        SCOPED_TRACE("switched off, the start is cleared");
        Editor editor(task([&](FocusTask& t) { t.scheduledStart = scheduled; }));
        // A task with a start opens with the switch on, so this click turns it off.
        editor.view.scheduleSwitch()->click();
        EXPECT_FALSE(editor.view.startPicker()->isVisible());
        EXPECT_FALSE(editor.save().scheduledStart);
    }
}

TEST(TaskEditor, TheReminderSwitchesFollowTheirRules) {
    struct Switches {
        bool remind;
        bool visible; // the sub-switches
        bool tenMinutes;
        bool overdue;
    };
    const auto shown = [](const TaskEditorView& view) {
        return Switches{view.remindSwitch()->isChecked(), view.tenMinutesSwitch()->isVisible(),
                        view.tenMinutesSwitch()->isChecked(), view.overdueSwitch()->isChecked()};
    };
    // Sub-switch states are compared only when they are expected to be visible; while hidden,
    // their checked state is not part of the rule.
    const auto expect = [](const Switches& actual, const Switches& expected) {
        EXPECT_EQ(actual.remind, expected.remind);
        EXPECT_EQ(actual.visible, expected.visible);
        if (expected.visible) {
            EXPECT_EQ(actual.tenMinutes, expected.tenMinutes);
            EXPECT_EQ(actual.overdue, expected.overdue);
        }
    };
    {
        SCOPED_TRACE("no reminder, switched on, off and on again");
        Editor editor(task());
        expect(shown(editor.view), {false, false, false, false});
        // Switching on shows ten minutes off and overdue on, yet the draft reminder stays
        // default-constructed until a sub-switch is touched.
        editor.view.remindSwitch()->click();
        expect(shown(editor.view), {true, true, false, true});
        EXPECT_EQ(editor.view.draft().task.reminder, TaskReminder{});
        editor.view.tenMinutesSwitch()->click();
        editor.view.overdueSwitch()->click();
        // After ten minutes goes on and overdue goes off, the draft holds an enabled reminder with
        // exactly those choices.
        EXPECT_EQ(editor.view.draft().task.reminder, (TaskReminder{.isEnabled = true,
                                                                   .remindTenMinutesBefore = true,
                                                                   .remindWhenOverdue = false}));
        editor.view.remindSwitch()->click();
        expect(shown(editor.view), {false, false, false, false});
        // On again shows the defaults (ten minutes off, overdue on) rather than the choices just
        // made.
        editor.view.remindSwitch()->click();
        expect(shown(editor.view), {true, true, false, true});
        editor.view.remindSwitch()->click();
        // Saved as a reminder that is off, not as none.
        EXPECT_EQ(editor.save().reminder, (TaskReminder{.isEnabled = false,
                                                        .remindTenMinutesBefore = false,
                                                        .remindWhenOverdue = true}));
    }
    {
        SCOPED_TRACE("a stored reminder that is off with both sub-switches on");
        Editor editor(task([](FocusTask& t) {
            t.reminder = TaskReminder{
                .isEnabled = false, .remindTenMinutesBefore = true, .remindWhenOverdue = true};
        }));
        // A disabled stored reminder opens off with its sub-switches hidden. Switching it on
        // reveals both stored sub-values as set.
        expect(shown(editor.view), {false, false, false, false});
        editor.view.remindSwitch()->click();
        expect(shown(editor.view), {true, true, true, true});
    }
}

TEST(TaskEditor, SaveNeedsATitleAndPassesItAsTyped) {
    Editor editor(task());
    QLineEdit* title = editor.view.titleField();
    EXPECT_EQ(title->text(), QStringLiteral("Prepare the talk"));
    EXPECT_EQ(title->placeholderText(), QStringLiteral("Task title"));
    // Empty, spaces only, and spaces around an em space all count as blank. Each one disables Save
    // while the draft still holds the text exactly as typed.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \u2003 ")}) {
        retype(title, blank);
        EXPECT_EQ(editor.view.draft().task.title, blank.toStdString());
        EXPECT_FALSE(editor.view.saveButton()->isEnabled()) << blank.toStdString();
    }
    // A click on the disabled button must not reach the save callback.
    editor.view.saveButton()->click();
    EXPECT_TRUE(editor.saves.empty());

    // The saved title keeps its leading, doubled and trailing spaces; only the blank check looks
    // past whitespace.
    retype(title, QStringLiteral("  Rehearse  twice "));
    ASSERT_TRUE(editor.view.saveButton()->isEnabled());
    QTest::keyClicks(editor.view.notesField(), QStringLiteral("Slides & notes"));
    // Index 0 of the priority picker is critical.
    editor.view.priorityPicker()->setCurrentIndex(0);
    const FocusTask saved = editor.save();
    EXPECT_EQ(saved.title, "  Rehearse  twice ");
    EXPECT_EQ(saved.notes, "Slides & notes");
    EXPECT_EQ(saved.priority, TaskPriority::critical);

    // A second click does not save again (the sheet is closing).
    editor.view.saveButton()->click();
    EXPECT_EQ(editor.saves.size(), 1u);
}

TEST(TaskEditor, CancelNeverSaves) {
    Editor editor(task());
    // The title edit and the reminder toggle are both discarded: Cancel only dismisses.
    QTest::keyClicks(editor.view.titleField(), QStringLiteral(" changed"));
    editor.view.remindSwitch()->click();
    editor.view.cancelButton()->click();
    EXPECT_TRUE(editor.saves.empty());
    EXPECT_EQ(editor.dismissals, 1);
}

TEST(TaskEditor, TheBlockingPickerOffersNoneAndTheGroups) {
    // An ampersand and markup in the name check that the picker lists it as literal text.
    const DomainGroup work{.name = "Work & <i>news</i>"};
    const DomainGroup social = DomainGroup::socialDistractions();
    const Uuid vanished = Uuid::random();
    {
        SCOPED_TRACE("no groups");
        Editor editor(task());
        // With no groups the picker holds only None, and saving leaves blockingGroupID empty.
        EXPECT_EQ(editor.view.blockingPicker()->count(), 1);
        EXPECT_EQ(editor.view.blockingPicker()->itemText(0), QStringLiteral("None"));
        EXPECT_FALSE(editor.save().blockingGroupID);
    }
    {
        SCOPED_TRACE("a group that no longer exists is passed back unless one is picked");
        // vanished matches none of the groups, so nothing is selected (index -1) and the unknown
        // id is handed back untouched.
        Editor editor(task([&](FocusTask& t) { t.blockingGroupID = vanished; }), {work, social});
        EXPECT_EQ(editor.view.blockingPicker()->itemText(1), QString::fromStdString(work.name));
        EXPECT_EQ(editor.view.blockingPicker()->currentIndex(), -1);
        EXPECT_EQ(editor.save().blockingGroupID, vanished);
    }
    {
        SCOPED_TRACE("picking None clears it");
        Editor editor(task([&](FocusTask& t) { t.blockingGroupID = vanished; }), {work});
        editor.view.blockingPicker()->setCurrentIndex(0);
        EXPECT_FALSE(editor.save().blockingGroupID);
    }
    {
        SCOPED_TRACE("picking a group");
        // work's id selects index 1, right after None. Index 2 is social, so groups follow None in
        // the order given.
        Editor editor(task([&](FocusTask& t) { t.blockingGroupID = work.id; }), {work, social});
        EXPECT_EQ(editor.view.blockingPicker()->currentIndex(), 1);
        editor.view.blockingPicker()->setCurrentIndex(2);
        EXPECT_EQ(editor.save().blockingGroupID, social.id);
    }
}

TEST(TaskEditor, ChangesMadeThroughAssistiveTechnologyReachTheSavedTask) {
    // A screen reader sets texts and toggles switches without typing or
    // clicking.
    Editor editor(task([](FocusTask& t) { t.title.clear(); }));
    TaskEditorView& view = editor.view;
    // An emptied title starts with Save disabled, so setting it through the accessible text
    // interface alone must enable Save.
    ASSERT_FALSE(view.saveButton()->isEnabled());
    testing::setAccessibleText(view.titleField(), QStringLiteral("Rehearse the talk"));
    EXPECT_EQ(view.draft().task.title, "Rehearse the talk");
    EXPECT_TRUE(view.saveButton()->isEnabled());
    testing::setAccessibleText(view.notesField(), QStringLiteral("Twice"));

    // Each toggle goes through the accessible action interface. The reminder defaults it reveals
    // match those a click shows.
    const QString toggle = QAccessibleActionInterface::toggleAction();
    ASSERT_TRUE(testing::doAccessibleAction(view.scheduleSwitch(), toggle));
    EXPECT_TRUE(view.startPicker()->isVisible());
    ASSERT_TRUE(testing::doAccessibleAction(view.remindSwitch(), toggle));
    EXPECT_TRUE(view.tenMinutesSwitch()->isVisible());
    EXPECT_FALSE(view.tenMinutesSwitch()->isChecked());
    EXPECT_TRUE(view.overdueSwitch()->isChecked());
    ASSERT_TRUE(testing::doAccessibleAction(view.tenMinutesSwitch(), toggle));
    EXPECT_TRUE(view.tenMinutesSwitch()->isChecked());

    QAccessibleInterface* estimate = QAccessible::queryAccessibleInterface(view.estimateStepper());
    ASSERT_TRUE(estimate && estimate->valueInterface());
    // A value set through QAccessibleValueInterface must reach the draft as 45 minutes.
    estimate->valueInterface()->setCurrentValue(45);

    const FocusTask saved = editor.save();
    EXPECT_EQ(saved.title, "Rehearse the talk");
    EXPECT_EQ(saved.notes, "Twice");
    // The schedule switch was turned on with no time picked, so the start saved is the minute the
    // editor opened in.
    EXPECT_EQ(saved.scheduledStart, openedMinute);
    EXPECT_EQ(saved.estimatedMinutes, 45);
    EXPECT_EQ(saved.reminder,
              (TaskReminder{
                  .isEnabled = true, .remindTenMinutesBefore = true, .remindWhenOverdue = true}));
}

TEST(TaskEditor, ItsControlsAreNamedByWhatTheySetWithTheirValuesAsValues) {
    // The estimate is unset so it shows 25, and 1530 seconds show as 0h 25m. Both steppers report
    // 25 as their accessible numeric value.
    Editor editor(task([](FocusTask& t) {
        t.estimatedMinutes.reset();
        t.accumulatedFocusSeconds = 1530;
        t.priority = TaskPriority::low;
    }));
    struct Case {
        QWidget* control;
        const char* name;
        const char* value;
        int number; // the value a screen reader may set; -1: none
    };
    const Case cases[] = {
        {editor.view.estimateStepper(), "Estimate", "25 min", 25},
        {editor.view.timeSpentStepper(), "Time spent", "Time spent: 0h 25m", 25},
        {editor.view.priorityPicker(), "Priority", "Low", -1},
        {editor.view.blockingPicker(), "Website blocking", "None", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromUtf8(c.value));
        // Pickers are checked for name and value text only; no numeric value is expected from
        // them.
        if (c.number >= 0) {
            ASSERT_TRUE(accessible->valueInterface());
            EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), c.number);
        }
    }
    // A step changes the value, not the name.
    editor.view.estimateStepper()->stepUp();
    // Queried again after the step so the updated texts are read.
    QAccessibleInterface* estimate =
        QAccessible::queryAccessibleInterface(editor.view.estimateStepper());
    EXPECT_EQ(estimate->text(QAccessible::Name), QStringLiteral("Estimate"));
    EXPECT_EQ(estimate->text(QAccessible::Value), QStringLiteral("30 min"));
}

TEST(TaskEditor, ReturnInTheTitleSavesAndInTheNotesBreaksTheLine) {
    Editor editor(task([](FocusTask& t) { t.notes = "Slides"; }));
    QPlainTextEdit* notes = editor.view.notesField();
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    // Return in the multi-line notes inserts a newline instead of saving.
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClick(notes, Qt::Key_A);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("Slides\na"));
    EXPECT_TRUE(editor.saves.empty());

    // An empty title saves nothing; a title does, once, and closes the sheet.
    QLineEdit* title = editor.view.titleField();
    title->setFocus();
    retype(title, QString());
    // With the title emptied, Return neither saves nor dismisses.
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_TRUE(editor.saves.empty());
    EXPECT_EQ(editor.dismissals, 0);
    retype(title, QStringLiteral("Rehearse the talk"));
    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_EQ(editor.saves.size(), 1u);
    EXPECT_EQ(editor.dismissals, 1);
    EXPECT_EQ(editor.saves.front().first.title, "Rehearse the talk");
    EXPECT_EQ(editor.saves.front().first.notes, "Slides\na");
    // Enter after the sheet has saved must not save a second time.
    QTest::keyClick(title, Qt::Key_Enter);
    EXPECT_EQ(editor.saves.size(), 1u);
}

TEST(TaskEditor, EachChoiceShowsItsNameBesideIt) {
    // A value alone ("25 min", "Low") does not say what it sets.
    Editor editor(task());
    const std::pair<QWidget*, const char*> controls[] = {
        {editor.view.priorityPicker(), "Priority"},
        {editor.view.estimateStepper(), "Estimate"},
        {editor.view.blockingPicker(), "Website blocking"},
    };
    for (const auto& [control, name] : controls) {
        SCOPED_TRACE(name);
        // Finds the caption by its text among all Label children of the view.
        const QList<Label*> labels = editor.view.findChildren<Label*>();
        const auto label = std::find_if(labels.begin(), labels.end(), [&](const Label* l) {
            return l->text() == QString::fromUtf8(name);
        });
        ASSERT_NE(label, labels.end());
        EXPECT_TRUE((*label)->isVisible());
        // The caption's buddy must be the very control it names.
        EXPECT_EQ((*label)->buddy(), control);
        const QRect shown((*label)->mapTo(&editor.view, QPoint()), (*label)->size());
        const QRect at(control->mapTo(&editor.view, QPoint()), control->size());
        // The caption must end at or before the control's left edge, start within 160 pixels of
        // it, and have its vertical centre within 3 pixels of the control's.
        EXPECT_LE(shown.right(), at.left());
        EXPECT_GT(shown.left(), at.left() - 160);
        EXPECT_NEAR(shown.center().y(), at.center().y(), 3);
    }
}

TEST(TaskEditor, ShowingTheWorkingCopyWritesNothingBack) {
    // Stored values outside what the controls offer stay as they are unless
    // the user changes them.
    Editor editor(task([](FocusTask& t) {
        // 1440 minutes lies outside what the stepper offers yet is shown as is, and the disabled
        // reminder with ten minutes on must come back unchanged too.
        t.estimatedMinutes = 1440;
        t.reminder = TaskReminder{
            .isEnabled = false, .remindTenMinutesBefore = true, .remindWhenOverdue = false};
    }));
    EXPECT_EQ(editor.view.estimateStepper()->value(), 1440);
    // Turning the schedule switch on and off again through accessibility must leave no start and
    // must rewrite none of the other stored values.
    ASSERT_TRUE(testing::doAccessibleAction(editor.view.scheduleSwitch(),
                                            QAccessibleActionInterface::toggleAction()));
    ASSERT_TRUE(testing::doAccessibleAction(editor.view.scheduleSwitch(),
                                            QAccessibleActionInterface::toggleAction()));
    const FocusTask saved = editor.save();
    EXPECT_EQ(saved.estimatedMinutes, 1440);
    EXPECT_EQ(saved.reminder,
              (TaskReminder{
                  .isEnabled = false, .remindTenMinutesBefore = true, .remindWhenOverdue = false}));
    EXPECT_FALSE(saved.scheduledStart);
}

TEST(TaskEditor, TheNotesGrowFromTwoToFiveLines) {
    Editor editor(task());
    QPlainTextEdit* notes = editor.view.notesField();
    // Sets the given number of lines and returns the field's height once layout has run.
    const auto heightWith = [&](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i) {
            text << QStringLiteral("line");
        }
        notes->setPlainText(text.join(QLatin1Char('\n')));
        settle();
        return notes->height();
    };
    const int one = heightWith(1);
    // One and two lines share the minimum height. It grows with three and five lines and stops at
    // five, so nine lines are no taller.
    EXPECT_EQ(heightWith(2), one);
    const int three = heightWith(3);
    EXPECT_GT(three, one);
    EXPECT_GT(heightWith(5), three);
    EXPECT_EQ(heightWith(9), heightWith(5));
}

// Chooses `entry` of `picker` as a screen reader does: opens the picker and
// toggles the entry of its list.
void chooseThroughAssistiveTechnology(QComboBox* picker, const QString& entry) {
    // ASSERT and FAIL inside a void helper end only this helper on failure; the calling test goes
    // on.
    ASSERT_TRUE(testing::doAccessibleAction(picker, QAccessibleActionInterface::showMenuAction()));
    // The popup must be visible before its accessible list is used.
    ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); }));
    // Relies on the combo box's first accessible child being the list of its entries.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker)->child(0);
    ASSERT_TRUE(list);
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        if (item && item->text(QAccessible::Name) == entry) {
            // Toggling the matching entry selects it as a screen reader would, with no mouse
            // click.
            item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            return;
        }
    }
    FAIL() << "no entry " << entry.toStdString();
}

TEST(TaskEditor, ThePickersAreNamedByTheirCaptionsAndChosenThroughAssistiveTechnology) {
    const DomainGroup work{.name = "Work"};
    Editor editor(task(), {work});
    struct Case {
        QComboBox* picker;
        const char* caption;
        const char* shown;
        const char* chosen;
    };
    // Each picker starts at its default ("Normal", "None") and must report the entry chosen
    // through accessibility as its accessible value.
    const Case cases[] = {
        {editor.view.priorityPicker(), "Priority", "Normal", "High"},
        {editor.view.blockingPicker(), "Website blocking", "None", "Work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.picker);
        EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(c.caption));
        EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromUtf8(c.shown));
        chooseThroughAssistiveTechnology(c.picker, QString::fromUtf8(c.chosen));
        EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromUtf8(c.chosen));
    }
    // Both choices made through accessibility reach the saved task.
    const FocusTask saved = editor.save();
    EXPECT_EQ(saved.priority, TaskPriority::high);
    EXPECT_EQ(saved.blockingGroupID, work.id);
}

TEST(TaskEditor, TheStartIsSavedOnTheWholeMinutePicked) {
    // 13:00:30.5 UTC: a start an agent stored with seconds.
    const Instant withSeconds = Instant::fromUnixSeconds(1797253230.5);
    struct Case {
        const char* name;
        std::optional<Instant> stored;
        std::function<void(QDateTimeEdit*)> pick;
        Instant saved;
    };
    // The offered minute saves as is, and one hour up with the keys saves an hour later. Picking
    // 15:30:30.500 saves 15:30 exactly (13:00 that day plus 9000 seconds), so seconds and
    // milliseconds are dropped. An untouched stored start keeps its 30.5 seconds.
    const Case cases[] = {
        {"offered and untouched: the minute the editor opened in", std::nullopt, {}, openedMinute},
        {"offered, an hour later picked with the keys", std::nullopt,
         [](QDateTimeEdit* picker) {
             picker->setCurrentSection(QDateTimeEdit::HourSection);
             QTest::keyClick(picker, Qt::Key_Up);
         },
         openedMinute.advanced(3600)},
        {"stored with seconds, another time picked", withSeconds,
         [](QDateTimeEdit* picker) { picker->setTime(QTime(15, 30, 30, 500)); },
         Instant::fromUnixSeconds(1797262200)},
        {"stored with seconds and untouched: passed back as stored", withSeconds, {}, withSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(task([&](FocusTask& t) { t.scheduledStart = c.stored; }));
        // A task without a start needs the switch turned on to get the offered start.
        if (!c.stored) {
            editor.view.scheduleSwitch()->click();
        }
        if (c.pick) {
            // Focus first, so key clicks in the hour section reach the picker.
            editor.view.startPicker()->setFocus();
            c.pick(editor.view.startPicker());
        }
        EXPECT_EQ(editor.save().scheduledStart, c.saved);
    }
}

// Berlin turns its clocks back from 03:00 CEST to 02:00 CET at 01:00 UTC on
// 25 October 2026, and forward from 02:00 CET to 03:00 CEST at 01:00 UTC on
// 29 March 2026. A start of 02:05 in the first pass, edited to 02:30 by its
// minutes, was stored in the second pass: 85 minutes later instead of 25,
// and its reminders with it.
TEST(TaskEditor, OnANightTheClocksChangeAnEditKeepsItsPassAndSaysWhichOrWhere) {
    const Calendar berlin = Calendar::forLocale("Europe/Berlin", "en_US");
    // Expected instants are built in UTC, so they do not depend on the calendar under test.
    const auto utc = [](std::int64_t month, std::int64_t day, int hour, int minute) {
        return *Calendar::gregorianUTC().instant({2026, month, day}, hour, minute, 0);
    };
    // en_US writes a narrow no-break space before "AM".
    const auto time = [](const char* clock) {
        return QString::fromUtf8(clock) + QChar(0x202F) + QStringLiteral("AM");
    };
    struct Case {
        const char* name;
        Instant stored;
        QTime picked;
        QString shownNote;
        Instant saved;
        QString pickedNote;
    };
    // 00:05 UTC is 02:05 CEST, the first pass; 02:30 stays in it as 00:30 UTC. 01:05 UTC is 02:05
    // CET, the second pass; 02:30 stays there as 01:30 UTC. Picking 01:30 leaves the repeated
    // hour, giving 01:30 CEST, 23:30 UTC the evening before, with no note. On the spring night
    // 02:30 does not exist; it saves as 01:30 UTC, which is 03:30 CEST.
    const Case cases[] = {
        {"the first pass", utc(10, 25, 0, 5), QTime(2, 30),
         "First " + time("2:05") + ", before the clocks go back (UTC+2)", utc(10, 25, 0, 30),
         "First " + time("2:30") + ", before the clocks go back (UTC+2)"},
        {"the second pass", utc(10, 25, 1, 5), QTime(2, 30),
         "Second " + time("2:05") + ", after the clocks go back (UTC+1)", utc(10, 25, 1, 30),
         "Second " + time("2:30") + ", after the clocks go back (UTC+1)"},
        {"out of the repeated hour", utc(10, 25, 1, 5), QTime(1, 30),
         "Second " + time("2:05") + ", after the clocks go back (UTC+1)", utc(10, 24, 23, 30),
         QString()},
        {"a time the clocks skip", utc(3, 29, 0, 30), QTime(2, 30), QString(), utc(3, 29, 1, 30),
         "The clocks skip this time: the start moves forward to " + time("3:30") + " (UTC+2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(task([&](FocusTask& t) { t.scheduledStart = c.stored; }), {}, berlin);
        QDateTimeEdit* picker = editor.view.startPicker();
        // The note shows only when it has text, and that same text is the picker's accessible
        // description.
        EXPECT_EQ(editor.view.startNote()->isVisible(), !c.shownNote.isEmpty());
        EXPECT_EQ(editor.view.startNote()->text(), c.shownNote);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(picker)->text(QAccessible::Description),
                  c.shownNote);

        picker->setFocus();
        picker->setTime(c.picked);
        // The field keeps what was picked; the note says where it went, and
        // a screen reader reads it with the field.
        EXPECT_EQ(picker->time(), c.picked);
        EXPECT_EQ(editor.view.startNote()->isVisible(), !c.pickedNote.isEmpty());
        EXPECT_EQ(editor.view.startNote()->text(), c.pickedNote);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(picker)->text(QAccessible::Description),
                  c.pickedNote);
        // The saved instant is the one the note names; for a skipped time, that is 3:30 CEST, not
        // the 2:30 the field still shows.
        EXPECT_EQ(editor.save().scheduledStart, c.saved);
    }
}

} // namespace
} // namespace kestrelane
