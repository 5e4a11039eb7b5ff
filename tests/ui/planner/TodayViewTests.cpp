/*
 * Tests of the Today page: its date and workload header, the week strip of seven days, the focus
 * card in each task state with its buttons, the queue below it and the reminder warning, plus how
 * they draw, wrap, take focus and answer accessibility queries. Each test builds a PlannerFixture
 * or ViewFixture holding its tasks, shows the page through showToday, and acts on the model or on
 * the page's widgets. Changes reach the model at once, but the page redraws on a later turn, so
 * most steps call settle() or waitUntil() before checking what the page shows. Case tables run one
 * fresh fixture per case, and SCOPED_TRACE names the failing case.
 */
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/planning/WorkloadSummary.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/planner/FocusCard.h"
#include "ui/planner/PriorityBadge.h"
#include "ui/planner/QuickAddRow.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekStrip.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/ClickGuard.h"
#include "ui/toolkit/EmptyPlaceholder.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Tone.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelane {
namespace {

using testing::await;
using testing::december;
using testing::PlannerFixture;
using testing::plannerTask;
using testing::settle;
using testing::showToday;
using testing::waitUntil;

// The fixture's starting instant; task times are set relative to it with advanced(seconds), where
// a negative count lies in the past, so the expected elapsed times below follow from these
// offsets.
const Instant start = testing::AppFixture::start();

// Builds a task on `day` with the given estimate; std::nullopt leaves it without one, which the
// workload line counts as a task adding zero minutes.
FocusTask estimated(std::string title, LocalDay day, std::optional<std::int64_t> minutes) {
    return plannerTask(std::move(title), day, [&](FocusTask& t) { t.estimatedMinutes = minutes; });
}

// With no tasks the header still shows the date, the strip still shows all seven days, and the
// card shows its empty state instead of a task.
TEST(TodayView, AnEmptyWeekShowsItsDaysAndDayCleared) {
    PlannerFixture fixture;
    const auto view = showToday(*fixture.model);

    // The fixture's selected day is December 14, a Monday, and the strip starts on that day.
    EXPECT_EQ(view->dateLine()->text(), QStringLiteral("Monday, December 14"));
    EXPECT_EQ(view->workloadLine()->text(), QStringLiteral("0 tasks \u00B7 0h 0m"));
    const std::vector<DayButton*> days = view->weekStrip()->days();
    ASSERT_EQ(days.size(), 7u);
    // The index is 64-bit so it can be added to the day number for december() without a
    // conversion.
    for (std::int64_t i = 0; i < 7; ++i) {
        const DayButton* day = days[static_cast<size_t>(i)];
        EXPECT_EQ(day->day(), december(14 + i));
        EXPECT_EQ(day->dayLabel()->text(),
                  qtext(fixture.model->derived().dayLabel(december(14 + i))));
        EXPECT_EQ(day->countLabel()->text(), QStringLiteral("0"));
        // Only the first button, the selected day, reports itself as selected.
        EXPECT_EQ(day->isSelectedDay(), i == 0);
    }
    // The locale's short form of the weekday and the day.
    EXPECT_EQ(days[0]->dayLabel()->text(), QStringLiteral("14 Mon"));
    // The accessible name joins the visible label with the count, in the plural even for zero.
    EXPECT_EQ(days[0]->accessibleName(), QStringLiteral("14 Mon, 0 tasks"));

    FocusCard* card = view->focusCard();
    // An empty optional task means the card has nothing to show, so it hides its card and shows
    // the placeholder.
    EXPECT_FALSE(card->task());
    EXPECT_TRUE(card->card()->isHidden());
    EXPECT_TRUE(card->emptyState()->isVisible());
    EXPECT_EQ(card->placeholder()->title()->text(), QStringLiteral("Day cleared"));
    EXPECT_EQ(card->placeholder()->description()->text(),
              QStringLiteral("Add a task or choose another day."));
    // No warning has been published, so the warning line stays hidden.
    EXPECT_TRUE(view->reminderWarning()->isHidden());
}

// Each case lists a day's tasks and the exact header text they should produce.
TEST(TodayView, TheWorkloadLineCountsTheOpenTasksAndTheirEstimates) {
    struct Case {
        const char* name;
        std::vector<FocusTask> tasks;
        const char* header;
    };
    const LocalDay monday = december(14);
    // Worked numbers: 30 + 45 + 50 = 125 minutes reads as 2h 5m, and D counts as a fourth task
    // while adding nothing; 1440 + 60 = 1500 minutes reads as 25h 0m rather than as a day and an
    // hour.
    const std::vector<Case> cases{
        {"four open tasks",
         {estimated("A", monday, 30), estimated("B", monday, 45), estimated("C", monday, 50),
          estimated("D", monday, std::nullopt)},
         "4 tasks \u00B7 2h 5m"},
        {"one task, in the singular", {estimated("A", monday, 30)}, "1 task \u00B7 0h 30m"},
        {"hours are not folded into days",
         {estimated("A", monday, 1440), estimated("B", monday, 60)},
         "2 tasks \u00B7 25h 0m"},
        {"completed and archived tasks do not count; active and paused ones do",
         {plannerTask("Done", monday,
                      [](FocusTask& t) {
                          // Completed and archived tasks add neither to the count nor to the
                          // minutes, whatever their estimates.
                          t.status = TaskStatus::completed;
                          t.estimatedMinutes = 90;
                      }),
          plannerTask("Archived", monday,
                      [](FocusTask& t) {
                          t.status = TaskStatus::archived;
                          t.estimatedMinutes = 90;
                      }),
          plannerTask("Paused", monday,
                      [](FocusTask& t) {
                          // A paused task still counts, so only its 20 minutes appear; the task on
                          // December 15 is outside the selected day.
                          t.status = TaskStatus::paused;
                          t.estimatedMinutes = 20;
                      }),
          estimated("Other day", december(15), 40)},
         "1 task \u00B7 0h 20m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps one case's tasks out of the next.
        PlannerFixture fixture(c.tasks);
        const auto view = showToday(*fixture.model);
        EXPECT_EQ(view->workloadLine()->text(), QString::fromUtf8(c.header));
    }
}

// Each case sets the card's task to one state and checks the heading, its symbol, the estimate
// text, the elapsed timer and which buttons show, with exactly one prominent.
TEST(TodayView, TheCardShowsEachStateWithItsButtons) {
    struct Case {
        const char* name;
        // An empty function leaves the task as plannerTask made it; the loop checks for this
        // before calling it.
        std::function<void(FocusTask&)> adjust;
        const char* heading;
        const char* symbol;
        const char* estimate;
        std::optional<QString> elapsed;
        QStringList buttons;
        const char* prominent;
    };
    // The pending cases differ only in the estimate: 0 still reads "0 min planned", while no
    // estimate reads "No estimate".
    const std::vector<Case> cases{
        {"pending, 25 minutes",
         [](FocusTask& t) { t.estimatedMinutes = 25; },
         "NEXT TASK",
         "arrow.right.circle.fill",
         "25 min planned",
         std::nullopt,
         {"Start Focus", "Edit"},
         "Start Focus"},
        {"pending, 0 minutes",
         [](FocusTask& t) { t.estimatedMinutes = 0; },
         "NEXT TASK",
         "arrow.right.circle.fill",
         "0 min planned",
         std::nullopt,
         {"Start Focus", "Edit"},
         "Start Focus"},
        {"pending, no estimate",
         {},
         "NEXT TASK",
         "arrow.right.circle.fill",
         "No estimate",
         std::nullopt,
         {"Start Focus", "Edit"},
         "Start Focus"},
        {"active",
         [](FocusTask& t) {
             t.status = TaskStatus::active;
             t.startedAt = start.advanced(-600);
             t.accumulatedFocusSeconds = 120;
             // 120 accumulated seconds plus the running segment's 30.5 seconds make 150.5, shown
             // in whole seconds as 02:30.
             t.activeSegmentStartedAt = start.advanced(-30.5);
         },
         "IN FOCUS",
         "timer",
         "No estimate",
         QStringLiteral("02:30"),
         {"Pause", "Done", "Skip"},
         "Done"},
        {"paused",
         [](FocusTask& t) {
             t.status = TaskStatus::paused;
             t.startedAt = start.advanced(-600);
             // 3725 seconds is 1 hour, 2 minutes and 5 seconds, which the card shows with an hours
             // field as 01:02:05.
             t.accumulatedFocusSeconds = 3725;
         },
         "PAUSED",
         "arrow.right.circle.fill",
         "No estimate",
         QStringLiteral("01:02:05"),
         {"Resume Focus"},
         "Resume Focus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerFixture fixture({plannerTask("Draft the plan", december(14), [&](FocusTask& t) {
            // Every case uses high priority, so the badge always reads "High".
            t.priority = TaskPriority::high;
            if (c.adjust) {
                c.adjust(t);
            }
        })});
        const auto view = showToday(*fixture.model);
        FocusCard* card = view->focusCard();

        ASSERT_TRUE(card->task());
        EXPECT_TRUE(card->card()->isVisible());
        EXPECT_TRUE(card->emptyState()->isHidden());
        EXPECT_EQ(card->heading()->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(card->heading()->image()->symbol(), c.symbol);
        EXPECT_EQ(card->badge()->text(), QStringLiteral("High"));
        EXPECT_EQ(card->title()->text(), QStringLiteral("Draft the plan"));
        EXPECT_EQ(card->estimate()->text(), QString::fromUtf8(c.estimate));
        // The elapsed timer shows only for the active and paused cases, the ones that carry an
        // expected time.
        EXPECT_EQ(card->elapsed()->isVisible(), c.elapsed.has_value());
        if (c.elapsed) {
            EXPECT_EQ(card->elapsed()->text(), *c.elapsed);
        }
        EXPECT_EQ(testing::buttonTexts(card->shownButtons()), c.buttons);
        for (QPushButton* button : card->shownButtons()) {
            // Exactly one shown button, the one named in the case, has the prominent role; all the
            // others must not.
            EXPECT_EQ(button->text() == QString::fromUtf8(c.prominent),
                      qobject_cast<ActionButton*>(button)->role() == ButtonRole::prominent)
                << button->text().toStdString();
            EXPECT_TRUE(button->isEnabled());
        }
    }
}

// A task whose scheduled start is still two hours ahead counts toward the day, yet the card does
// not offer it.
TEST(TodayView, ADayWhoseOnlyOpenTaskStartsLaterIsCleared) {
    PlannerFixture fixture({plannerTask("Later", december(14), [](FocusTask& t) {
        t.scheduledStart = start.advanced(2 * 3600);
        t.estimatedMinutes = 30;
    })});
    const auto view = showToday(*fixture.model);

    EXPECT_FALSE(view->focusCard()->task());
    EXPECT_TRUE(view->focusCard()->emptyState()->isVisible());
    // The header and the strip's count still include the later task, even though the card is
    // empty.
    EXPECT_EQ(view->workloadLine()->text(), QStringLiteral("1 task \u00B7 0h 30m"));
    EXPECT_EQ(view->weekStrip()->days()[0]->countLabel()->text(), QStringLiteral("1"));
}

// An active task belongs to the card on whichever day is selected, while the header and the queue
// follow the selected day.
TEST(TodayView, ATaskInFocusOnAnotherDayStaysOnTheCardWhateverDayIsSelected) {
    PlannerFixture fixture({
        plannerTask("Tuesday focus", december(15),
                    [](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.startedAt = start.advanced(-60);
                        t.activeSegmentStartedAt = start.advanced(-60);
                    }),
        estimated("Monday task", december(14), 45),
        estimated("Wednesday task", december(16), 10),
    });
    const auto view = showToday(*fixture.model);
    // Monday and Wednesday each hold one other task; December 20 holds none.
    for (const LocalDay day : {december(14), december(16), december(20)}) {
        SCOPED_TRACE(day.day);
        for (DayButton* button : view->weekStrip()->days()) {
            if (button->day() == day) {
                // Clicks the strip button whose day matches the one being tested.
                button->click();
            }
        }
        settle();
        EXPECT_EQ(fixture.model->published().selectedDay(), day);
        ASSERT_TRUE(view->focusCard()->task());
        EXPECT_EQ(view->focusCard()->task()->title, "Tuesday focus");
        EXPECT_EQ(view->focusCard()->heading()->text(), QStringLiteral("IN FOCUS"));
        // The header and the queue follow the selected day.
        const std::int64_t minutes = day == december(14) ? 45 : day == december(16) ? 10 : 0;
        // Each selected day holds at most one task besides Tuesday's active one, so a nonzero
        // estimate means a count of one.
        const std::int64_t count = minutes ? 1 : 0;
        // The active Tuesday task never appears in the header for the other days.
        EXPECT_EQ(view->workloadLine()->text(), workloadText({count, minutes}));
        EXPECT_EQ(view->queue()->openRows().size(), static_cast<size_t>(count));
    }
}

// Clicking a day moves the selection, retitles the page, recolours the strip and swaps the card's
// task, but never moves the week.
TEST(TodayView, TheWeekStripSelectsADayAndHighlightsIt) {
    PlannerFixture fixture({estimated("Tuesday task", december(15), 25)});
    const auto view = showToday(*fixture.model);
    DayButton* tuesday = view->weekStrip()->days()[1];
    EXPECT_EQ(tuesday->accessibleName(), QStringLiteral("15 Tue, 1 task"));

    // Tuesday's only task is its 25-minute one, so after the click it takes the card.
    tuesday->click();
    // Synchronous: the model knows at once, the page follows on its next turn.
    EXPECT_EQ(fixture.model->published().selectedDay(), december(15));
    settle();

    EXPECT_EQ(view->dateLine()->text(), QStringLiteral("Tuesday, December 15"));
    const std::vector<DayButton*> days = view->weekStrip()->days();
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days[0]->day(), december(14));
    for (const DayButton* day : days) {
        const bool chosen = day == tuesday;
        EXPECT_EQ(day->isSelectedDay(), chosen);
        // The chosen day fills with the accent at 18% opacity; every other day gets the window
        // text colour at 4%.
        EXPECT_EQ(day->fillColor(),
                  chosen ? withOpacity(toneColor(Tone::accent, day->palette()), 0.18)
                         : withOpacity(day->palette().color(QPalette::WindowText), 0.04));
    }
    ASSERT_TRUE(view->focusCard()->task());
    EXPECT_EQ(view->focusCard()->task()->title, "Tuesday task");

    // Sunday keeps the same week.
    days[6]->click();
    settle();
    EXPECT_EQ(view->weekStrip()->days()[0]->day(), december(14));
    EXPECT_TRUE(view->weekStrip()->days()[6]->isSelectedDay());
}

// Draws a lone day button in each test palette and measures its outline against the window colour.
TEST(TodayView, TheSelectedDayStandsOutInEveryPalette) {
    for (const QPalette& palette :
         {testing::lightPalette(), testing::darkPalette(), testing::darkerPalette()}) {
        QWidget strip;
        strip.setPalette(palette);
        // The button is parented to `strip`, which deletes it when the loop iteration ends.
        auto* day = new DayButton(&strip);
        day->display(stripDay(december(14), QStringLiteral("14 Mon"), 3, true));
        day->resize(90, 60);
        const QColor window = palette.color(QPalette::Window);
        // The image is filled with the window colour first, so any pixel the button leaves
        // unpainted reads as the window and cannot pass the check.
        QImage image(day->size(), QImage::Format_RGB32);
        image.fill(window);
        day->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Its outline, at the edge halfway down, against the window.
        SCOPED_TRACE(window.name().toStdString());
        // The sample is taken on the left edge at half height, where the outline is drawn.
        EXPECT_GE(contrastRatio(image.pixelColor(0, day->height() / 2), window), markContrast);
    }
}

// A right-to-left title must be drawn against the right edge both on the card and in its queue
// row.
TEST(TodayView, ARightToLeftTitleKeepsToTheRightOnTheCardAndInItsRow) {
    const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xA7\xD8\xAC\xD8\xB9\xD8\xA9 "
                               "\xD8\xA7\xD9\x84\xD9\x85\xD9\x8A\xD8\xB2\xD8\xA7\xD9\x86"
                               "\xD9\x8A\xD8\xA9";
    PlannerFixture fixture({estimated(arabic, december(14), 30)});
    const auto view = showToday(*fixture.model);
    // The page itself stays left-to-right, so any right alignment can only come from the title's
    // own text direction.
    ASSERT_EQ(view->layoutDirection(), Qt::LeftToRight);
    ASSERT_EQ(view->queue()->openRows().size(), 1u);
    for (ClampedLabel* title :
         {view->focusCard()->title(), view->queue()->openRows()[0]->title()}) {
        SCOPED_TRACE(title->parentWidget()->metaObject()->className());
        // inkColumns gives the leftmost and rightmost columns that hold ink in the drawn title.
        const auto [left, right] = testing::inkColumns(testing::drawn(*title));
        EXPECT_GE(right, title->width() - 4);
        // The title is short, so its ink must start past the middle; ink ending within 4 pixels of
        // the right edge shows it is aligned to the right.
        EXPECT_GT(left, title->width() / 2);
    }
}

// Walks the first task through start, pause, resume and done using only the card's buttons, then
// opens the editor.
TEST(TodayView, TheCardButtonsDriveTheTaskThroughItsStates) {
    PlannerFixture fixture(
        {estimated("Write report", december(14), 25), estimated("Read mail", december(14), 10)});
    const auto view = showToday(*fixture.model);
    FocusCard* card = view->focusCard();
    // Clicks every shown button with that text, then waits for the model to bring the card to the
    // expected heading; failing to find the button stops the step.
    const auto clickAndWait = [&](const QString& button, const char* heading) {
        SCOPED_TRACE(button.toStdString());
        bool clicked = false;
        for (QPushButton* shown : card->shownButtons()) {
            if (shown->text() == button) {
                shown->click();
                clicked = true;
            }
        }
        ASSERT_TRUE(clicked);
        EXPECT_TRUE(waitUntil(
            [&] { return card->task() && card->heading()->text() == QString::fromUtf8(heading); }));
        // No step may leave an editor error behind.
        EXPECT_FALSE(fixture.model->published().editorError());
    };

    ASSERT_EQ(card->task()->title, "Write report");
    clickAndWait(QStringLiteral("Start Focus"), "IN FOCUS");
    clickAndWait(QStringLiteral("Pause"), "PAUSED");
    clickAndWait(QStringLiteral("Resume Focus"), "IN FOCUS");
    // Done completes the task, so the card moves on to the next open task.
    clickAndWait(QStringLiteral("Done"), "NEXT TASK");
    EXPECT_EQ(card->task()->title, "Read mail");
    EXPECT_EQ(fixture.stored("Write report").status, TaskStatus::completed);

    // "Edit" opens the editor for the card's task, at once.
    for (QPushButton* shown : card->shownButtons()) {
        if (shown->text() == QStringLiteral("Edit")) {
            // No wait follows the click, so the editor's task must already be selected when the
            // click returns.
            shown->click();
        }
    }
    ASSERT_TRUE(fixture.model->published().selectedTask());
    EXPECT_EQ(fixture.model->published().selectedTask()->title, "Read mail");
}

// The warning appears once it is published and hides again once it is cleared.
TEST(TodayView, TheReminderWarningEndsThePageInOrange) {
    PlannerFixture fixture;
    const auto view = showToday(*fixture.model);
    testing::published(*fixture.model)
        .setReminderWarning("No notification service answered, so reminders cannot show.");
    settle();

    SymbolLabel* warning = view->reminderWarning();
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(),
              QStringLiteral("No notification service answered, so reminders cannot show."));
    EXPECT_EQ(warning->image()->symbol(), "bell.slash");
    EXPECT_EQ(warning->textLabel()->tone(), Tone::orange);
    // Plain text keeps the message's characters from being read as markup.
    EXPECT_EQ(warning->textLabel()->textFormat(), Qt::PlainText);
    // The last section, below the queue.
    QVBoxLayout* column = view->column();
    // The warning sits directly after the queue in the page's column.
    EXPECT_EQ(column->indexOf(warning), column->indexOf(view->queue()) + 1);

    // Clearing the warning with std::nullopt hides the line without removing it from the column.
    testing::published(*fixture.model).setReminderWarning(std::nullopt);
    settle();
    EXPECT_TRUE(warning->isHidden());
}

// The colour drawn at `point` of `widget`, as `page` shows it.
QColor drawnAt(const QImage& page, const QWidget& pageWidget, const QWidget& widget, QPoint point) {
    // Maps `point` from the widget's coordinates into the page's and reads that pixel of the
    // grabbed image.
    return page.pixelColor(widget.mapTo(&pageWidget, point));
}

// Sets each test palette as the application's, rebuilds the page and checks the rendered contrast
// of every priority badge and of the warning text.
TEST(TodayView, BadgesAndTheWarningReadWellInEveryPalette) {
    const QPalette saved = QApplication::palette();
    // The guard puts the application palette back when the test ends, including when an ASSERT
    // returns early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
    std::vector<FocusTask> tasks;
    // One task per priority, ordered by the priority's rank so the queue lists them in that order.
    for (const TaskPriority priority : allCases<TaskPriority>()) {
        tasks.push_back(plannerTask(qtext(rawValue(priority)).toStdString() + " task", december(14),
                                    [&](FocusTask& t) {
                                        t.priority = priority;
                                        t.manualPosition = rank(priority);
                                    }));
    }
    const std::pair<const char*, QPalette> palettes[] = {
        {"light", testing::lightPalette()},
        {"dark", testing::darkPalette()},
        {"darker", testing::darkerPalette()},
    };
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        // The fixture and view are built after the palette change, so their widgets start out with
        // that palette.
        PlannerFixture fixture(tasks);
        testing::published(*fixture.model)
            .setReminderWarning("No notification service answered, so reminders cannot show.");
        const auto view = showToday(*fixture.model);
        settle();
        // Contrast is measured on the grabbed image, that is, on the colours the page actually
        // drew.
        const QImage page = view->grab().toImage();

        // Every badge: its text against its capsule where the page shows it.
        int badges = 0;
        for (const PriorityBadge* badge : view->findChildren<PriorityBadge*>()) {
            if (!badge->isVisible()) {
                continue;
            }
            ++badges;
            SCOPED_TRACE(badge->text().toStdString());
            // Three pixels in, at half height, is inside the capsule and ahead of its text.
            const QColor capsule = drawnAt(page, *view, *badge, QPoint(3, badge->height() / 2));
            EXPECT_GE(contrastRatio(badge->palette().color(QPalette::WindowText), capsule),
                      textContrast)
                << badge->palette().color(QPalette::WindowText).name().toStdString() << " on "
                << capsule.name().toStdString() << " parent "
                << badge->parentWidget()->metaObject()->className();
        }
        EXPECT_GE(badges, 5); // the card's and one per row

        // The warning line against the page behind it (its text is shorter
        // than the line).
        const Label* warning = view->reminderWarning()->textLabel();
        ASSERT_TRUE(warning->isVisible());
        const QColor behind =
            drawnAt(page, *view, *warning, QPoint(warning->width() - 2, warning->height() / 2));
        EXPECT_GE(contrastRatio(warning->palette().color(QPalette::WindowText), behind),
                  textContrast);
        // The warning's orange and the badges' colours are those of the
        // window's appearance, as on every other page (with a wider margin
        // while the text is small).
        const bool small = QFontInfo(warning->font()).pixelSize() < smallTextPixels;
        EXPECT_EQ(warning->palette().color(QPalette::WindowText),
                  small ? smallTextColor(Tone::orange, palette) : toneColor(Tone::orange, palette));
    }
}

// Whether `label` is tall enough for every line of its text at its width,
// words too long for a line broken anywhere.
void expectWholeText(const Label& label) {
    // Counts every line the text needs at the label's current width and font, with no upper limit
    // on lines.
    const int needed =
        ClampedLabel::lineCount(label.text(), label.font(), label.width(), ClampedLabel::allLines);
    // For example, 3 lines at a line spacing of 17 pixels need a label at least 51 pixels tall.
    EXPECT_GE(label.height(), needed * label.fontMetrics().lineSpacing())
        << label.text().toStdString() << " needs " << needed << " lines";
}

TEST(TodayView, AnUnbreakableTitleWrapsAnywhereOnTheCardAndInItsRow) {
    // The long run of one letter gives no place to break, so wrapping must split the title inside
    // it.
    const std::string url = "https://example.com/reports/" + std::string(172, 'q');
    PlannerFixture fixture({plannerTask(url, december(14))});
    const auto view = showToday(*fixture.model);
    ASSERT_EQ(view->queue()->openRows().size(), 1u);
    TaskRow* row = view->queue()->openRows()[0];
    FocusCard* card = view->focusCard();
    ASSERT_EQ(card->title()->text(), qtext(url));
    // Each width is narrower than the last, so the title must wrap onto more lines.
    for (const int width : {828, 640, 560}) {
        SCOPED_TRACE(width);
        view->resize(width, 780);
        settle();
        expectWholeText(*row->title());
        expectWholeText(*card->title());
        // Within the row: the edit button stays beside it, nothing spills.
        EXPECT_LE(row->title()->geometry().right(), row->editButton()->geometry().left());
        // The card title's bottom-right corner, mapped into the view, must lie within the view's
        // width.
        EXPECT_LE(card->title()->mapTo(view.get(), card->title()->rect().bottomRight()).x(),
                  view->width());
    }
}

TEST(TodayView, TheHeadersDateAndWorkloadStayApartAtEveryWidth) {
    // Each locale formats the date and the workload differently, and one of them writes right to
    // left.
    for (const char* locale : {"en_US", "de_DE", "ar_EG"}) {
        SCOPED_TRACE(locale);
        testing::ViewFixture fixture;
        // A UTC calendar in the given locale keeps the day fixed while only the wording changes.
        fixture.calendar = Calendar::forLocale("UTC", locale);
        PersistedState stored = PersistedState::initial();
        stored.tasks = {estimated("Write report", december(14), 750),
                        estimated("Plan", december(14), 750)};
        fixture.writeState(stored);
        const auto model = fixture.compose();
        // Recovery loads the written state, so the page has tasks before it is shown.
        await(model->heartbeat().recover());
        const auto view = showToday(*model);
        Label* date = view->dateLine();
        Label* workload = view->workloadLine();
        ASSERT_FALSE(date->text().isEmpty());
        // Narrows from 828 down to 420 pixels in 8-pixel steps, 52 widths in all.
        for (int width = 828; width >= 420; width -= 8) {
            SCOPED_TRACE(width);
            view->resize(width, 780);
            settle();
            expectWholeText(*date);
            // QRect::right() is left + width - 1, so this difference counts the blank pixels
            // between the date and the workload.
            EXPECT_GE(workload->geometry().left() - date->geometry().right() - 1,
                      TodayView::headerGap);
            // The date starts where the eyebrow above it does, whatever the
            // direction of its text.
            QImage ink(date->size(), QImage::Format_ARGB32_Premultiplied);
            ink.fill(Qt::transparent);
            // Drawn onto a transparent image, only the date's own text has any alpha.
            date->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
            int left = -1;
            // Scans column by column from the left and stops at the first column holding a
            // non-transparent pixel.
            for (int x = 0; x < ink.width() && left < 0; ++x) {
                for (int y = 0; y < ink.height(); ++y) {
                    if (ink.pixelColor(x, y).alpha() > 0) {
                        left = x;
                        break;
                    }
                }
            }
            EXPECT_GE(left, 0);
            // The text must start within 4 pixels of the label's left edge in every locale, the
            // right-to-left one included.
            EXPECT_LE(left, 4);
        }
    }
}

// Until the tasks have been read, the page shows only its date and says nothing about the day's
// workload.
TEST(TodayView, ThePageClaimsNothingAboutTheDayBeforeTheTasksAreRead) {
    testing::ViewFixture fixture;
    PersistedState stored = PersistedState::initial();
    stored.tasks = {estimated("Write report", december(14), 30)};
    stored.revision = 1;
    fixture.writeState(stored);
    const auto model = fixture.compose();
    // The model is composed without recovery, so its tasks have not been read yet.
    const auto view = showToday(*model);

    // The header and an empty area: no count, no "Day cleared", no strip of
    // empty days, no queue.
    EXPECT_EQ(view->dateLine()->text(), QStringLiteral("Monday, December 14"));
    EXPECT_FALSE(view->workloadLine()->isVisible());
    EXPECT_FALSE(view->weekStrip()->isVisible());
    EXPECT_FALSE(view->focusCard()->isVisible());
    EXPECT_FALSE(view->quickAdd()->isVisible());
    EXPECT_FALSE(view->queue()->isVisible());

    // Reading the tasks brings back every section, now filled from the stored task.
    await(model->tasks().refreshTasks());
    settle();
    EXPECT_TRUE(view->workloadLine()->isVisible());
    EXPECT_EQ(view->workloadLine()->text(), QStringLiteral("1 task \u00B7 0h 30m"));
    EXPECT_TRUE(view->weekStrip()->isVisible());
    EXPECT_TRUE(view->focusCard()->isVisible());
    EXPECT_EQ(view->focusCard()->title()->text(), QStringLiteral("Write report"));
    EXPECT_TRUE(view->quickAdd()->isVisible());
    EXPECT_TRUE(view->queue()->isVisible());
    EXPECT_EQ(view->queue()->openRows().size(), 1u);
}

// The shown card button reading `text`; null when there is none.
QPushButton* cardButton(const FocusCard& card, const QString& text) {
    // Returns the first shown button whose text matches exactly.
    for (QPushButton* button : card.shownButtons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// After each press with Space, the focus should land on the card's new first button.
TEST(TodayView, AfterACardButtonTheFocusGoesToTheButtonThatTookItsPlace) {
    PlannerFixture fixture(
        {estimated("Write report", december(14), 25), estimated("Read mail", december(14), 10)});
    const auto view = showToday(*fixture.model);
    FocusCard* card = view->focusCard();
    // The window is activated so that setFocus and hasFocus take effect during the test.
    view->activateWindow();

    struct Step {
        const char* press;
        const char* heading; // of the card once the model took it up
        const char* focused; // the button with the focus then
    };
    // Pressed with Space: the focus stays in the card, on its new first
    // button, never on the quick-add field below it.
    const Step steps[] = {
        {"Start Focus", "IN FOCUS", "Pause"},  {"Pause", "PAUSED", "Resume Focus"},
        {"Resume Focus", "IN FOCUS", "Pause"}, {"Skip", "NEXT TASK", "Start Focus"},
        {"Start Focus", "IN FOCUS", "Pause"},  {"Done", "NEXT TASK", "Start Focus"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.press);
        QPushButton* button = cardButton(*card, QString::fromUtf8(step.press));
        ASSERT_TRUE(button);
        // Focus is set as if by Tab, the way a keyboard user would reach the button.
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
        // The card's task before the press, used to tell a new task from the one just pressed on.
        const std::optional<Uuid> before =
            card->task() ? std::optional(card->task()->id) : std::nullopt;
        QTest::keyClick(button, Qt::Key_Space);
        // A NEXT TASK heading only counts once the card holds a task other than the one before the
        // press, so the wait cannot end on the old task.
        ASSERT_TRUE(waitUntil([&] {
            return card->heading()->text() == QString::fromUtf8(step.heading) &&
                   (card->heading()->text() != QStringLiteral("NEXT TASK") ||
                    card->task()->id != before);
        }));
        settle();
        // A null result here means the focus went to something other than a push button.
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_TRUE(focused) << "the focus left the card";
        EXPECT_EQ(focused->text(), QString::fromUtf8(step.focused));
    }

    // The day's last task done, "Day cleared" has no button: the focus goes
    // back to the selected day, not on into the quick-add field.
    QPushButton* startFocus = cardButton(*card, QStringLiteral("Start Focus"));
    ASSERT_TRUE(startFocus);
    QTest::keyClick(startFocus, Qt::Key_Space);
    // Waits until the started task shows its Done button before pressing it.
    ASSERT_TRUE(waitUntil([&] { return cardButton(*card, QStringLiteral("Done")); }));
    settle();
    QPushButton* done = cardButton(*card, QStringLiteral("Done"));
    done->setFocus(Qt::TabFocusReason);
    QTest::keyClick(done, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !card->task(); }));
    settle();
    // With no card buttons left, the focus returns to the selected day's button in the strip.
    EXPECT_EQ(QApplication::focusWidget(), view->weekStrip()->selectedDay());
}

// A second click that lands on the button replacing the first one must be ignored if it comes
// within the double-click interval.
TEST(TodayView, AQuickSecondClickOnTheCardDoesNotUndoTheFirst) {
    struct Case {
        const char* name;
        TaskStatus status; // of the card's task
        const char* first; // the button clicked
        std::chrono::milliseconds gap;
        TaskStatus after;
    };
    // The system's double-click interval; a gap this long is late enough for the second click to
    // count.
    const auto interval = std::chrono::milliseconds(QApplication::doubleClickInterval());
    const std::chrono::milliseconds quick(80);
    const Case cases[] = {
        {"Start Focus, twice 80 ms apart", TaskStatus::pending, "Start Focus", quick,
         TaskStatus::active},
        {"Resume Focus, twice 80 ms apart", TaskStatus::paused, "Resume Focus", quick,
         TaskStatus::active},
        {"Start Focus, then Pause after the interval", TaskStatus::pending, "Start Focus", interval,
         TaskStatus::paused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerFixture fixture({plannerTask("Write report", december(14), [&](FocusTask& t) {
            t.status = c.status;
            if (c.status == TaskStatus::paused) {
                t.startedAt = start.advanced(-600);
                t.accumulatedFocusSeconds = 300;
            }
        })});
        const auto view = showToday(*fixture.model);
        FocusCard* card = view->focusCard();
        // The guard's clock is frozen at a fixed point and only moves when the test moves it.
        std::chrono::steady_clock::time_point now{};
        card->clickGuard()->setClock([&] { return now; });

        QPushButton* first = cardButton(*card, QString::fromUtf8(c.first));
        ASSERT_TRUE(first);
        // The first button's centre in the view's coordinates, so a later click can land on the
        // same spot.
        const QPoint spot = first->mapTo(view.get(), first->rect().center());
        QTest::mouseClick(first, Qt::LeftButton);
        // Start Focus and Resume Focus both make the task active, so its card then shows Pause.
        ASSERT_TRUE(waitUntil([&] { return cardButton(*card, QStringLiteral("Pause")); }));
        settle();
        // "Pause" now stands where the first button was.
        QWidget* under = view->childAt(spot);
        // The widget under the old spot must now be the Pause button.
        ASSERT_EQ(under, cardButton(*card, QStringLiteral("Pause")));

        // Moving the frozen clock by the case's gap decides whether the guard lets the second
        // click through.
        now += c.gap;
        // Clicks Pause at the same spot, mapped into its own coordinates.
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(view.get(), spot));
        // A heartbeat and a settle let the store catch up before the stored status is checked.
        await(fixture.model->heartbeat().beat());
        settle();
        // An 80 ms gap is swallowed, so the task stays active; a full interval lets Pause through,
        // so it ends up paused.
        EXPECT_EQ(fixture.stored("Write report").status, c.after);
    }
}

// The strip's selection can be read and changed through the accessibility interface.
TEST(TodayView, TheSelectedDayReadsAsSelected) {
    PlannerFixture fixture;
    const auto view = showToday(*fixture.model);
    const auto selected = [&] {
        std::vector<bool> states;
        for (DayButton* day : view->weekStrip()->days()) {
            // Collects the accessible selected flag of each of the seven days, in order.
            states.push_back(QAccessible::queryAccessibleInterface(day)->state().selected);
        }
        return states;
    };
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false, false, false, false, false}));
    DayButton* wednesday = view->weekStrip()->days()[2];
    // A day that is not selected must still report itself as selectable.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(wednesday)->state().selectable);
    // Presses Wednesday through its accessible press action rather than with a mouse click.
    ASSERT_TRUE(testing::doAccessibleAction(wednesday, QAccessibleActionInterface::pressAction()));
    settle();
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, false, false, false, false}));
    // The strip's own selected day follows the accessible press.
    EXPECT_EQ(view->weekStrip()->selectedDay(), wednesday);
}

} // namespace
} // namespace kestrelane
