// Pictures of the planner pages and the task editor, for a person to look
// at: each checked to be drawn (at its size, not one flat colour) and
// written when KESTRELANE_SCREENSHOTS names a folder.

#include "tests/app/AppModelTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/planner/QuickAddRow.h"
#include "ui/planner/ReviewView.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekColumn.h"
#include "ui/planner/WeekView.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/SegmentedPicker.h"
#include "ui/toolkit/Stepper.h"
#include "ui/window/DashboardView.h"
#include "ui/window/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace kestrelane {
namespace {

using testing::december;
using testing::estimatedTask;
using testing::PlannerFixture;
using testing::plannerTask;
using testing::settle;

// Every time in these tasks is an offset in seconds from this one instant: advanced(-1500) is 25
// minutes before it, advanced(4 * 3600) four hours after.
const Instant start = testing::AppFixture::start();

// Adds appearances(), which turns each testing::Appearance into its name as a QString and its
// palette; every test loops over it, sets the palette for the whole application and ends each file
// name with the appearance's name.
class PlannerScreenshots : public testing::ScreenshotTest {
protected:
    static std::vector<std::pair<QString, QPalette>> appearances() {
        std::vector<std::pair<QString, QPalette>> named;
        for (const testing::Appearance& appearance : testing::appearances()) {
            named.emplace_back(QLatin1String(appearance.name), appearance.palette);
        }
        return named;
    }
};

// Builds Monday, December 14, with one active task, three open ones and two completed ones, plus
// one task on each of the 16th and 17th; the open Monday tasks carry manual positions 0 to 3.
std::vector<FocusTask> aBusyDay() {
    const LocalDay monday = december(14);
    return {
        plannerTask("Finish the quarterly report for the board & send it to Ana", monday,
                    [](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.priority = TaskPriority::high;
                        t.estimatedMinutes = 50;
                        // The active task started 1500 seconds (25 minutes) before start, holds
                        // 600 seconds of focus, and its current segment began 754 seconds before
                        // start.
                        t.startedAt = start.advanced(-1500);
                        t.accumulatedFocusSeconds = 600;
                        t.activeSegmentStartedAt = start.advanced(-754);
                        t.manualPosition = 0;
                    }),
        plannerTask("Review pull requests", monday,
                    [](FocusTask& t) {
                        t.priority = TaskPriority::critical;
                        t.estimatedMinutes = 30;
                        // A default-built reminder gives this task a reminder to show.
                        t.reminder = TaskReminder{};
                        t.manualPosition = 1;
                    }),
        plannerTask("Plan next week's sprint", monday,
                    [](FocusTask& t) {
                        t.estimatedMinutes = 45;
                        t.manualPosition = 2;
                    }),
        plannerTask("Call the dentist", monday,
                    [](FocusTask& t) {
                        t.priority = TaskPriority::low;
                        t.manualPosition = 3;
                    }),
        plannerTask("Write release notes", monday,
                    [](FocusTask& t) {
                        t.status = TaskStatus::completed;
                        t.estimatedMinutes = 25;
                        // 1530 seconds is 25.5 minutes against a 25-minute estimate; the next
                        // completed task holds 4000 seconds with no estimate.
                        t.accumulatedFocusSeconds = 1530;
                        t.completedAt = start.advanced(-3000);
                    }),
        plannerTask("Inbox zero", monday,
                    [](FocusTask& t) {
                        t.status = TaskStatus::completed;
                        t.priority = TaskPriority::low;
                        t.accumulatedFocusSeconds = 4000;
                        t.completedAt = start.advanced(-2000);
                    }),
        plannerTask("Prepare the workshop", december(16),
                    [](FocusTask& t) { t.estimatedMinutes = 90; }),
        plannerTask("Expenses", december(17), [](FocusTask& t) { t.estimatedMinutes = 20; }),
    };
}

TEST_F(PlannerScreenshots, Today) {
    for (const auto& [name, palette] : appearances()) {
        QApplication::setPalette(palette);
        for (const bool busy : {true, false}) {
            // Each pass builds a fresh fixture, busy or with no tasks, so nothing carries over
            // between the two.
            PlannerFixture fixture(busy ? aBusyDay() : std::vector<FocusTask>{});
            if (busy) {
                // Only the busy day gets the reminder warning, so the empty shots show the page
                // without it.
                testing::published(*fixture.model)
                    .setReminderWarning(
                        "No notification service answered, so reminders cannot show. Start your "
                        "desktop's notification service, then save the task again.");
            }
            for (const QSize size : testing::windowSizes) {
                // A new window per size, so each shot starts from the page as it opens at that
                // size.
                testing::LoopedDashboard window(*fixture.model, fixture.context);
                window.resize(size);
                window.show();
                settle();
                // No destination is set, so the window must open on Today; the assert stops the
                // test if it does not.
                auto* today = qobject_cast<TodayView*>(window.page());
                ASSERT_TRUE(today);
                // The completed group is opened only on the busy day, which has two completed
                // tasks to show in it.
                today->queue()->completedGroup()->setExpanded(busy);
                settle();
                // For a 1040 by 780 window on the busy day the name would be today-busy-1040x780-
                // followed by the appearance name.
                const QString shot =
                    QStringLiteral("today-%1-%2x%3-%4")
                        .arg(busy ? QStringLiteral("busy") : QStringLiteral("empty"),
                             QString::number(size.width()), QString::number(size.height()), name);
                testing::screenshot(window, shot);
                // The whole column, scrolled or not.
                testing::screenshot(*today->widget(), shot + QStringLiteral("-page"));
                // A row's buttons under the pointer, and a disabled one.
                if (busy) {
                    // Index 1 needs two open rows, which only the busy day has; its edit and done
                    // buttons are hovered in turn, each settled before its shot.
                    TaskRow* row = today->queue()->openRows()[1];
                    QTest::mouseMove(row->editButton());
                    settle();
                    testing::screenshot(*row, shot + QStringLiteral("-hover-edit"));
                    QTest::mouseMove(row->doneButton());
                    settle();
                    testing::screenshot(*row, shot + QStringLiteral("-hover-done"));
                }
            }
        }
    }
}

// Where the keyboard focus shows, one control a picture: each reached with
// Tab, so that its ring is drawn.
TEST_F(PlannerScreenshots, KeyboardFocus) {
    using Target = std::function<QWidget*(DashboardView&)>;
    // One picture: its file name, the page the window opens on, and a function that finds the
    // control to focus in the built window.
    struct Shot {
        const char* name;
        Destination destination;
        Target target;
        // In a list of cards: the part of the card with the focus (-1 the
        // card itself, 0 its "Move").
        std::optional<int> cardPart = std::nullopt;
    };
    const auto today = [](DashboardView& w) { return qobject_cast<TodayView*>(w.page()); };
    const auto week = [](DashboardView& w) { return qobject_cast<WeekView*>(w.page()); };
    const auto blocking = [](DashboardView& w) {
        return qobject_cast<BlockingDashboardView*>(w.page());
    };
    // Ids change with each fixture, so the task's id is looked up again in every pass; the shots
    // read it only in the loop below.
    Uuid cardTask; // a task on the Week page's first day, set per fixture
    // The lambdas capture the page finders by reference; each runs only once the window for its
    // shot exists.
    const Shot shots[] = {
        {"today-done", Destination::today,
         [&](DashboardView& w) { return today(w)->queue()->openRows()[1]->doneButton(); }},
        {"today-edit", Destination::today,
         [&](DashboardView& w) { return today(w)->queue()->openRows()[1]->editButton(); }},
        {"today-field", Destination::today,
         [&](DashboardView& w) { return today(w)->quickAdd()->field(); }},
        {"today-group", Destination::today,
         [&](DashboardView& w) { return today(w)->queue()->completedGroup()->header(); }},
        {"sidebar", Destination::today, [](DashboardView& w) { return w.sidebar(); }},
        {"week-card", Destination::week,
         [&](DashboardView& w) { return week(w)->dayColumns()[0]->cards(); }, -1},
        {"week-move", Destination::week,
         [&](DashboardView& w) { return week(w)->dayColumns()[0]->cards(); }, 0},
        {"week-open", Destination::week,
         [&](DashboardView& w) { return week(w)->dayColumns()[0]->openButton(); }},
        {"blocking-segment", Destination::blocking,
         [&](DashboardView& w) { return blocking(w)->modePicker()->segment(0); }},
        {"blocking-stepper", Destination::blocking,
         [&](DashboardView& w) { return blocking(w)->customMinutes(); }},
        {"blocking-start", Destination::blocking,
         [&](DashboardView& w) { return blocking(w)->startButton(); }},
        {"data-export", Destination::dataSafety,
         [](DashboardView& w) { return qobject_cast<DataSafetyView*>(w.page())->exportButton(); }},
    };
    for (const auto& [name, palette] : appearances()) {
        QApplication::setPalette(palette);
        PlannerFixture fixture(aBusyDay());
        // Custom duration is chosen before any window is built; the stepper shot is taken with
        // this setting.
        fixture.model->setDurationChoice(DurationChoice::custom);
        cardTask = fixture.stored("Review pull requests").id;
        for (const Shot& shot : shots) {
            // The destination is set before the window is built, so each window opens on that
            // shot's page.
            fixture.model->setDestination(shot.destination);
            testing::LoopedDashboard window(*fixture.model, fixture.context);
            window.resize(1040, 780);
            window.show();
            window.activateWindow();
            settle();
            QWidget* target = shot.target(window);
            ASSERT_TRUE(target) << shot.name;
            // As the Tab key leaves it.
            window.setAttribute(Qt::WA_KeyboardFocusChange);
            target->setFocus(Qt::TabFocusReason);
            // Focus is waited for, not assumed, since the window has only just been shown and
            // activated.
            ASSERT_TRUE(testing::waitUntil([&] { return target->hasFocus(); })) << shot.name;
            if (shot.cardPart) {
                WeekColumn* monday = week(window)->dayColumns()[0];
                // For card shots, focus moves inside the list to the row of Review pull requests
                // in Monday's column: part -1 the card, 0 its Move button.
                monday->cards()->focusRow(*monday->rowOf(cardTask), *shot.cardPart,
                                          Qt::TabFocusReason);
            }
            settle();
            testing::screenshot(window,
                                QStringLiteral("focus-%1-%2").arg(QLatin1String(shot.name), name));
        }
    }
}

// The editor is built straight from one task, with two groups, callbacks that do nothing, start as
// the current time and a UTC calendar in US English.
TEST_F(PlannerScreenshots, TaskEditor) {
    for (const auto& [name, palette] : appearances()) {
        QApplication::setPalette(palette);
        const DomainGroup work{.name = "Work"};
        TaskEditorView editor(
            plannerTask("Prepare the talk", december(14),
                        [](FocusTask& t) {
                            t.notes = "Slides, the demo and two questions for the end.\nBook "
                                      "the room.";
                            t.estimatedMinutes = 90;
                            // 7530 seconds is 2 hours 5 minutes 30 seconds, past the 90-minute
                            // estimate; the scheduled start is 4 hours after start.
                            t.accumulatedFocusSeconds = 7530;
                            t.scheduledStart = start.advanced(4 * 3600);
                            t.reminder = TaskReminder{};
                        }),
            {DomainGroup::socialDistractions(), work}, [](const FocusTask&, TimeSpent) {}, [] {},
            start, Calendar::forLocale("UTC", "en_US"));
        editor.show();
        settle();
        testing::screenshot(editor, QStringLiteral("editor-") + name);
    }
}

// The note under "Start" on the nights Berlin's clocks go back (a start in
// the first 02:05) and forward (02:30 picked, which the clocks skip).
TEST_F(PlannerScreenshots, TaskEditorOnNightsTheClocksChange) {
    const Calendar berlin = Calendar::forLocale("Europe/Berlin", "en_US");
    // Makes a UTC instant in 2026 and dereferences the result, so it relies on each date given
    // here being valid.
    const auto utc = [](std::int64_t month, std::int64_t day, int hour, int minute) {
        return *Calendar::gregorianUTC().instant({2026, month, day}, hour, minute, 0);
    };
    for (const auto& [name, palette] : appearances()) {
        QApplication::setPalette(palette);
        for (const bool skipped : {false, true}) {
            TaskEditorView editor(
                plannerTask("Night watch", december(14),
                            [&](FocusTask& t) {
                                // In Berlin, 00:05 UTC on October 25 is 02:05 summer time, before
                                // the clocks go back at 01:00 UTC, so it is the first 02:05; 00:30
                                // UTC on March 29 is 01:30, half an hour before the clocks jump
                                // from 02:00 to 03:00.
                                t.scheduledStart = skipped ? utc(3, 29, 0, 30) : utc(10, 25, 0, 5);
                            }),
                {}, [](const FocusTask&, TimeSpent) {}, [] {}, start, berlin);
            editor.show();
            if (skipped) {
                // Setting 02:30 after the editor is shown picks a time the clocks skip that night.
                editor.startPicker()->setTime(QTime(2, 30));
            }
            settle();
            // The note under Start must show in both cases before the picture is taken.
            ASSERT_TRUE(editor.startNote()->isVisible());
            testing::screenshot(editor, QStringLiteral("editor-%1-%2")
                                            .arg(skipped ? QStringLiteral("skipped-hour")
                                                         : QStringLiteral("repeated-hour"),
                                                 name));
        }
    }
}

// A week with an overloaded Monday, a long title, data that looks like
// markup, completed work and a long unscheduled column; two proposals.
PersistedState aPlannedWeek() {
    PersistedState state = PersistedState::initial();
    // add returns a reference into state.tasks, valid only until the next add, since push_back may
    // move the vector's storage; each reference below is used before the next call.
    auto add = [&](std::string title, std::optional<LocalDay> day,
                   std::optional<std::int64_t> minutes,
                   TaskPriority priority = TaskPriority::normal) -> FocusTask& {
        FocusTask task = estimatedTask(std::move(title), day, minutes);
        task.priority = priority;
        // The manual position is the task's index, so positions follow the order of the add calls.
        task.manualPosition = static_cast<std::int64_t>(state.tasks.size());
        state.tasks.push_back(task);
        return state.tasks.back();
    };
    add("Write the quarterly report for the board & the investors, with all appendices",
        december(14), 240, TaskPriority::critical);
    add("Plan sprint", december(14), 120, TaskPriority::high);
    // Monday carries 240 + 120 + 150 + 30 = 540 minutes, nine hours of estimates.
    add("Review budget", december(14), 150);
    FocusTask& done = add("Call supplier", december(14), 30, TaskPriority::low);
    done.status = TaskStatus::completed;
    done.completedAt = start;
    done.accumulatedFocusSeconds = 1820;
    add("Prepare <b>demo</b>", december(15), 90, TaskPriority::high);
    add("Team lunch", december(16), std::nullopt, TaskPriority::low);
    FocusTask& shipped = add("Ship release 2.4", december(16), 180, TaskPriority::critical);
    shipped.status = TaskStatus::completed;
    shipped.completedAt = start.advanced(3600);
    // 11460 seconds is 191 minutes against a 180-minute estimate.
    shipped.accumulatedFocusSeconds = 11460;
    add("Dentist", december(18), 60);
    // Days an agent stored that name no calendar day: with the unscheduled.
    add("Agent's task on month 13", LocalDay{2026, 13, 45}, 30);
    add("Far future", LocalDay{99999999999, 1, 1}, std::nullopt, TaskPriority::low);
    add("Read \"Deep Work\" chapter 3", std::nullopt, 45);
    add("Sort photos", std::nullopt, std::nullopt, TaskPriority::low);
    add("Renew passport", std::nullopt, 20, TaskPriority::high);
    // Seven items of 15 minutes each are added with no day, after the three unscheduled tasks
    // above.
    for (int i = 0; i < 7; ++i) {
        add("Inbox item " + std::to_string(i + 1), std::nullopt, 15);
    }
    // The indices follow the add order: tasks[1] is Plan sprint, proposed to move from Monday to
    // Tuesday, and tasks[10] is the Deep Work reading, with no days given.
    state.proposals = {
        PlanningProposal{.taskID = state.tasks[1].id,
                         .reason = "Move work from an overloaded day",
                         .originalPlannedDay = december(14),
                         .suggestedPlannedDay = december(15)},
        PlanningProposal{.taskID = state.tasks[10].id,
                         .reason = "This task has been skipped repeatedly"},
    };
    return state;
}

TEST_F(PlannerScreenshots, WeekAndReview) {
    for (const auto& [name, palette] : appearances()) {
        QApplication::setPalette(palette);
        PlannerFixture fixture(aPlannedWeek());
        // Both pages come from one fixture, with the destination set before each window is built.
        for (const Destination destination : {Destination::week, Destination::review}) {
            fixture.model->setDestination(destination);
            for (const QSize size : testing::windowSizes) {
                testing::LoopedDashboard window(*fixture.model, fixture.context);
                window.resize(size);
                window.show();
                settle();
                settle();
                // The suffix is the size and the appearance name, as in -1040x780- followed by the
                // name; the first shot's name starts with the destination's raw value in lower
                // case.
                const QString suffix =
                    QStringLiteral("-%1x%2-").arg(size.width()).arg(size.height()) + name;
                testing::screenshot(window, qtext(destination.rawValue()).toLower() + suffix);
                // Only the Review page has a column to capture whole; on Week the cast gives null
                // and this is skipped.
                if (auto* review = qobject_cast<ReviewView*>(window.page())) {
                    // The whole column, scrolled or not.
                    testing::screenshot(*review->widget(), QStringLiteral("review-page") + suffix);
                }
                // The far end of the week: the unscheduled column.
                if (auto* week = qobject_cast<WeekView*>(window.page())) {
                    QScrollBar* across = week->columnsArea()->horizontalScrollBar();
                    across->setValue(across->maximum());
                    settle();
                    testing::screenshot(window, QStringLiteral("week-end") + suffix);
                }
            }
        }
    }
}

// A week of 30 cards a day and 30 unscheduled, at the default size, on a
// 1024 x 700 screen and at the smallest size: as it opens, with every column
// and the row of columns scrolled to their ends, and with the keyboard's
// focus on a card far down a column.
TEST_F(PlannerScreenshots, AWeekOfThirtyCardsADay) {
    const QSize smallScreen = testing::smallScreenWindowSize();
    std::vector<FocusTask> tasks;
    const char* const titles[] = {"Reply to the supplier", "Call the dentist",
                                  "Review the quarterly budget with finance", "Read chapter 4",
                                  "Plan next week's sprint"};
    // Eight days of 30 tasks, 240 in all; the eighth has no day and fills the unscheduled column.
    for (int day = 0; day < 8; ++day) {
        for (int i = 0; i < 30; ++i) {
            // Titles cycle through the five by (day + i) % 5 and are numbered 1 to 30; every third
            // task (i % 3 == 0) has no estimate and the rest get 5 + i % 40 minutes, which for i
            // below 30 is 5 + i: i = 1 gives 6, i = 29 gives 34.
            FocusTask task = estimatedTask(
                std::string(titles[(day + i) % 5]) + " (" + std::to_string(i + 1) + ")",
                day < 7 ? std::optional(december(14 + day)) : std::nullopt,
                i % 3 == 0 ? std::nullopt : std::optional<std::int64_t>(5 + i % 40));
            // Priorities cycle through the first four cases of TaskPriority, and manual positions
            // restart at 0 on each day.
            task.priority = allCases<TaskPriority>()[static_cast<std::size_t>(i % 4)];
            task.manualPosition = i;
            tasks.push_back(task);
        }
    }
    for (const auto& [name, palette] : appearances()) {
        QApplication::setPalette(palette);
        PlannerFixture fixture(tasks);
        fixture.model->setDestination(Destination::week);
        // Three sizes: the default, one for a 1024 by 700 screen, and the window's minimum.
        for (const QSize size : {MainWindow::defaultSize, smallScreen, MainWindow::minimumSize}) {
            testing::LoopedDashboard window(*fixture.model, fixture.context);
            window.resize(size);
            window.show();
            window.activateWindow();
            settle();
            auto* week = qobject_cast<WeekView*>(window.page());
            ASSERT_TRUE(week);
            const QString suffix =
                QStringLiteral("-%1x%2-").arg(size.width()).arg(size.height()) + name;
            testing::screenshot(window, QStringLiteral("week30") + suffix);
            std::vector<WeekColumn*> columns = week->dayColumns();
            columns.push_back(week->unscheduledColumn());
            // Every day column and the unscheduled one are scrolled to their bottoms before the
            // row of columns is scrolled to its end.
            for (WeekColumn* column : columns) {
                QScrollBar* down = column->cardsArea()->verticalScrollBar();
                down->setValue(down->maximum());
            }
            QScrollBar* across = week->columnsArea()->horizontalScrollBar();
            across->setValue(across->maximum());
            settle();
            testing::screenshot(window, QStringLiteral("week30-end") + suffix);
            // The focus on Tuesday's 25th card, as the Tab and arrow keys
            // leave it.
            window.setAttribute(Qt::WA_KeyboardFocusChange);
            WeekColumn* tuesday = week->dayColumns()[1];
            // Row 24 is the 25th card; part -1 puts the focus on the card itself, not on a control
            // inside it.
            tuesday->cards()->focusRow(24, -1, Qt::TabFocusReason);
            ASSERT_TRUE(testing::waitUntil([&] { return tuesday->cards()->hasFocus(); }));
            settle();
            testing::screenshot(window, QStringLiteral("week30-focus") + suffix);
        }
    }
}

} // namespace
} // namespace kestrelane
