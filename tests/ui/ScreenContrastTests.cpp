// Contrast measured on the pictures of the window, in the light, dark and
// darker appearances at 9 points: text at least 4.5:1 against what it is
// drawn on, symbols, borders and chart marks at least 3:1. Each figure is
// printed, and each picture written when KESTRELANE_SCREENSHOTS names a
// folder (tools/ContrastProbe.cpp measures them again by hand).

#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/DomainEditorPage.h"
#include "tests/ui/ScreenContrast.h"
#include "tests/ui/UiTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/dashboard/DomainEditorView.h"
#include "ui/planner/FocusCard.h"
#include "ui/planner/QuickAddRow.h"
#include "ui/planner/ReviewView.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WorkloadChart.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/window/DashboardView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QToolButton>
#include <functional>

namespace kestrelane {
namespace {

using testing::await;
using testing::december;
using testing::inkOnFill;
using testing::InkOnFill;
using testing::pixelAt;
using testing::plannerTask;
using testing::screenContrast;
using testing::settle;

// Named once so that every check below compares against the same two floors.
constexpr double text = 4.5;
constexpr double mark = 3.0;

// A day with a task in focus, an open one, a completed one and work on
// other days of the week; the group has one domain switched off.
PersistedState aWorkingDay() {
    PersistedState state = PersistedState::initial();
    // start is the fixture's starting instant; the active and completed tasks are timed back from
    // it.
    const Instant start = testing::AppFixture::start();
    state.tasks = {
        plannerTask("Write the report", december(14),
                    [&](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.priority = TaskPriority::high;
                        t.estimatedMinutes = 50;
                        t.startedAt = start.advanced(-600);
                        t.activeSegmentStartedAt = start.advanced(-600);
                        t.manualPosition = 0;
                    }),
        plannerTask("Call the dentist", december(14),
                    [](FocusTask& t) {
                        t.estimatedMinutes = 45;
                        t.manualPosition = 1;
                    }),
        plannerTask("Ship the release", december(14),
                    [&](FocusTask& t) {
                        t.status = TaskStatus::completed;
                        t.completedAt = start.advanced(-60);
                        t.accumulatedFocusSeconds = 1500;
                        t.estimatedMinutes = 25;
                    }),
        plannerTask("Prepare the workshop", december(16),
                    [](FocusTask& t) { t.estimatedMinutes = 400; }),
    };
    DomainGroup group = DomainGroup::socialDistractions();
    // The switched-off first rule is what BordersOfUncheckedDomainSwitches measures; that test
    // asserts that the row it reads is disabled.
    group.rules.front().isEnabled = false;
    state.groups = {group};
    state.revision = 1;
    return state;
}

// `widget`'s rectangle in `view`'s picture, less `inset` on each side.
QRect areaOf(const QWidget* widget, const QWidget* view, int inset = 0) {
    // mapTo gives the widget's origin in the view, whose picture is the one read. For example, a
    // 100 x 30 button at (10, 20) with inset 4 becomes 92 x 22 at (14, 24).
    return QRect(widget->mapTo(view, QPoint(0, 0)), widget->size())
        .adjusted(inset, inset, -inset, -inset);
}

// The boundary of a check box's indicator against what lies around it: the
// pixel of its outer edge that stands out most from the surface just
// outside it.
// The best contrast of a check box's border, drawn in `indicator` (the
// picture's coordinates), against what lies outside it.
double boxBorderContrast(const QImage& picture, const QRect& indicator, bool rightToLeft) {
    // The reference pixel lies three pixels beyond the indicator's outer side, on its middle row:
    // left of it, or right of it when laid out right to left.
    const int middle = indicator.center().y();
    const QRgb outside =
        pixelAt(picture, {rightToLeft ? indicator.right() + 3 : indicator.left() - 3, middle});
    // Starts at 1, the lowest ratio there is, so an indicator with no distinct pixel reads 1.
    double best = 1;
    // Scans a two-pixel band along all four edges, top and bottom rows first, then left and right
    // columns, so a border that lands one pixel inside still counts. Corners are read twice, which
    // does not change a maximum.
    for (int x = indicator.left(); x <= indicator.right(); ++x) {
        for (const int y :
             {indicator.top(), indicator.top() + 1, indicator.bottom() - 1, indicator.bottom()}) {
            best = std::max(best, screenContrast(pixelAt(picture, {x, y}), outside));
        }
    }
    for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        for (const int x :
             {indicator.left(), indicator.left() + 1, indicator.right() - 1, indicator.right()}) {
            best = std::max(best, screenContrast(pixelAt(picture, {x, y}), outside));
        }
    }
    return best;
}

// Asks the check box's own style for its indicator rectangle, which is in the box's coordinates,
// then shifts it by the box's offset in view so that it matches the picture.
double indicatorBorderContrast(const QImage& picture, QCheckBox* box, const QWidget* view) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()
                                ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                .translated(box->mapTo(view, QPoint(0, 0)));
    return boxBorderContrast(picture, indicator, box->isRightToLeft());
}

class ContrastOnScreen : public testing::ScreenshotTest {
protected:
    // The window on `destination` in every appearance at 9 points, over a
    // working day, after `prepare`; `check` reads its picture.
    static void inEveryAppearance(
        const QString& name, Destination destination,
        const std::function<void(testing::RecoveredFixture&)>& prepare,
        const std::function<void(DashboardView&, const QImage&, const char* appearance)>& check) {
        const testing::ApplicationFontSize font(9);
        for (const testing::Appearance& appearance : testing::appearances()) {
            SCOPED_TRACE(appearance.name);
            // Set before this pass's fixture and window are built, so the window is created under
            // this appearance's palette.
            QApplication::setPalette(appearance.palette);
            // A fresh fixture for each pass, so what prepare did for one appearance does not carry
            // into the next.
            testing::RecoveredFixture fixture(aWorkingDay());
            if (prepare) {
                prepare(fixture);
            }
            fixture.model->dismissError();
            fixture.model->setDestination(destination);
            // finishLoop is declared before view, so view is destroyed first and the guard then
            // expects the loop to be gone; the QPointer turns null once the loop object is
            // deleted.
            QPointer<HeartbeatLoop> loop;
            const auto finishLoop = qScopeGuard(
                [&] { EXPECT_TRUE(testing::waitUntil([&] { return loop.isNull(); })); });
            testing::LoopedDashboard view(*fixture.model, fixture.context);
            // Taken from the view so the guard can tell when the loop has been destroyed.
            loop = view.loop();
            view.resize(MainWindow::defaultSize);
            view.show();
            view.activateWindow();
            settle();
            settle();
            const QImage picture =
                testing::screenshot(view, QStringLiteral("contrast-") + name + QLatin1Char('-') +
                                              QLatin1String(appearance.name));
            // check may use ASSERT, which returns only from check itself; the remaining
            // appearances still run.
            check(view, picture, appearance.name);
        }
    }

    // Prints every reading, passing or not, with the name padded to 34 columns and the appearance
    // to 7, so the log reads as a table.
    static void expectAtLeast(const InkOnFill& read, double least, const std::string& what,
                              const char* appearance) {
        std::printf("[contrast] %-34s %-7s %s\n", what.c_str(), appearance,
                    qPrintable(read.text()));
        EXPECT_GE(read.ratio, least) << what << ": " << read.text().toStdString();
    }
};

TEST_F(ContrastOnScreen, TextOnProminentButtonsAndTheSelectedSidebarRow) {
    inEveryAppearance(
        QStringLiteral("today"), Destination::today, {},
        [](DashboardView& view, const QImage& picture, const char* appearance) {
            // qobject_cast gives null when the page shown is not Today, and the assertion then
            // stops this check.
            auto* today = qobject_cast<TodayView*>(view.page());
            ASSERT_TRUE(today);
            for (QPushButton* button : today->focusCard()->shownButtons()) {
                auto* action = qobject_cast<ActionButton*>(button);
                // Only prominent action buttons are held to the text ratio here; other shown
                // buttons are passed over.
                if (action && action->role() == ButtonRole::prominent) {
                    expectAtLeast(inkOnFill(picture, areaOf(button, &view, 4)), text,
                                  "\"" + button->text().toStdString() + "\" button", appearance);
                }
            }
            QListWidget* sidebar = view.sidebar();
            // The item's rectangle is in viewport coordinates, so it is moved by the viewport's
            // offset in the view. It is then trimmed 12 pixels at each side and 3 at top and
            // bottom so the area stays within the row.
            const QRect row = sidebar->visualItemRect(sidebar->currentItem())
                                  .translated(sidebar->viewport()->mapTo(&view, QPoint(0, 0)))
                                  .adjusted(12, 3, -12, -3);
            expectAtLeast(inkOnFill(picture, row), text, "selected sidebar row", appearance);
        });
}

TEST_F(ContrastOnScreen, TextOnTheEditorsSaveButton) {
    // Built by hand rather than with inEveryAppearance: the editor opens in a window of its own,
    // so the picture is taken of that window and areas are mapped into it.
    const testing::ApplicationFontSize font(9);
    for (const testing::Appearance& appearance : testing::appearances()) {
        SCOPED_TRACE(appearance.name);
        QApplication::setPalette(appearance.palette);
        testing::RecoveredFixture fixture(aWorkingDay());
        testing::LoopedDashboard view(*fixture.model, fixture.context, {std::chrono::hours(1)});
        view.show();
        // Selecting a task is what brings up the editor that findChild looks for below.
        fixture.model->setSelectedTask(fixture.model->derived().tasks().at(1));
        settle();
        auto* editor = view.findChild<TaskEditorView*>();
        ASSERT_TRUE(editor);
        QWidget* sheet = editor->window();
        const QImage picture = testing::screenshot(*sheet, QStringLiteral("contrast-editor-") +
                                                               QLatin1String(appearance.name));
        // Inset 3 keeps the button's outer edge out of the area read.
        expectAtLeast(inkOnFill(picture, areaOf(editor->saveButton(), sheet, 3)), text,
                      "\"Save\" button", appearance.name);
        for (QCheckBox* box : {editor->scheduleSwitch(), editor->remindSwitch()}) {
            // Both switches must start unchecked, because the border of an unchecked box is what
            // this measures.
            ASSERT_FALSE(box->isChecked());
            const double ratio = indicatorBorderContrast(picture, box, sheet);
            std::printf("[contrast] %-34s %-7s border %.2f:1\n",
                        ("\"" + box->text().toStdString() + "\" box").c_str(), appearance.name,
                        ratio);
            EXPECT_GE(ratio, mark) << box->text().toStdString();
        }
        // Deselected before the pass ends, with a settle, so the next appearance starts without a
        // task selected.
        fixture.model->setSelectedTask(std::nullopt);
        settle();
    }
}

TEST_F(ContrastOnScreen, TextOnDestructiveButtons) {
    // This run starts a blocking session while preparing; the check then asserts that its End
    // Session button is visible before reading it.
    inEveryAppearance(
        QStringLiteral("blocking"), Destination::blocking,
        [](testing::RecoveredFixture& f) { await(f.model->blocking().startSession()); },
        [](DashboardView& view, const QImage& picture, const char* appearance) {
            auto* blocking = qobject_cast<BlockingDashboardView*>(view.page());
            ASSERT_TRUE(blocking);
            ASSERT_TRUE(blocking->endSessionButton()->isVisible());
            expectAtLeast(inkOnFill(picture, areaOf(blocking->endSessionButton(), &view, 3)), text,
                          "\"End Session\" button", appearance);
        });
    // A second run of every appearance, on the Data Safety page, with no preparation.
    inEveryAppearance(QStringLiteral("data-safety"), Destination::dataSafety, {},
                      [](DashboardView& view, const QImage& picture, const char* appearance) {
                          auto* safety = qobject_cast<DataSafetyView*>(view.page());
                          ASSERT_TRUE(safety);
                          expectAtLeast(
                              inkOnFill(picture, areaOf(safety->restoreButton(), &view, 3)), text,
                              "\"Restore Backup…\" button", appearance);
                      });
}

TEST_F(ContrastOnScreen, BordersOfUncheckedDomainSwitches) {
    inEveryAppearance(QStringLiteral("domains"), Destination::blocking, {},
                      [](DashboardView& view, const QImage& picture, const char* appearance) {
                          auto* blocking = qobject_cast<BlockingDashboardView*>(view.page());
                          ASSERT_TRUE(blocking);
                          DomainEditorView* editor = blocking->domainEditor();
                          // The assertion confirms that the first entry of rowOrder is a disabled
                          // rule, the one whose unchecked switch is measured.
                          const Uuid first = editor->rowOrder().front();
                          ASSERT_FALSE(editor->shownRow(first)->rule.isEnabled);
                          // switchRect is in the editor's coordinates; only its top-left corner
                          // needs mapping into the view, and the size stays.
                          const QRect box = editor->switchRect(first);
                          const double ratio = boxBorderContrast(
                              picture, QRect(editor->mapTo(&view, box.topLeft()), box.size()),
                              editor->isRightToLeft());
                          std::printf("[contrast] %-34s %-7s border %.2f:1\n",
                                      "unchecked domain switch", appearance, ratio);
                          EXPECT_GE(ratio, mark);
                      });
}

TEST_F(ContrastOnScreen, TheQueuesCheckMarkSecondaryLineAndPlaceholder) {
    inEveryAppearance(
        QStringLiteral("queue"), Destination::today, [](testing::RecoveredFixture&) {},
        [](DashboardView& view, const QImage&, const char* appearance) {
            auto* today = qobject_cast<TodayView*>(view.page());
            ASSERT_TRUE(today);
            today->queue()->completedGroup()->setExpanded(true);
            settle();
            // aWorkingDay has exactly one completed task.
            ASSERT_EQ(today->queue()->completedRows().size(), 1u);
            // Scrolls Today so the completed row is in view before the picture.
            today->ensureWidgetVisible(today->queue()->completedRows().front());
            settle();
            QWidget* page = &view;
            const QImage picture = testing::screenshot(view, QStringLiteral("contrast-queue-end-") +
                                                                 QLatin1String(appearance));
            TaskRow* done = today->queue()->completedRows().front();
            // A symbol, so it is held to the mark ratio, not the text one.
            expectAtLeast(inkOnFill(picture, areaOf(done->doneButton(), page)), mark,
                          "completed row's check mark", appearance);
            // The secondary line of every row (antialiasing draws "50 min"
            // lighter than "45 min").
            std::vector<TaskRow*> rows = today->queue()->openRows();
            // The completed row is added so its secondary line is read along with those of the
            // open rows.
            rows.push_back(done);
            for (TaskRow* row : rows) {
                expectAtLeast(inkOnFill(picture, areaOf(row->minutes(), page)), text,
                              "\"" + row->minutes()->text().toStdString() + "\" in its row",
                              appearance);
            }
            expectAtLeast(inkOnFill(picture, areaOf(done->focused(), page)), text,
                          "\"" + done->focused()->text().toStdString() + "\" in its row",
                          appearance);
            QLineEdit* field = today->quickAdd()->field();
            // The field must be empty so that its placeholder is what the area holds.
            ASSERT_TRUE(field->text().isEmpty());
            expectAtLeast(inkOnFill(picture, areaOf(field, page, 2)), text, "quick-add placeholder",
                          appearance);
        });
}

TEST_F(ContrastOnScreen, ReviewsChartBarsAgainstTheirCard) {
    inEveryAppearance(
        QStringLiteral("review"), Destination::review, {},
        [](DashboardView& view, const QImage& picture, const char* appearance) {
            auto* review = qobject_cast<ReviewView*>(view.page());
            ASSERT_TRUE(review);
            WorkloadChart* chart = review->chart();
            // Wednesday's bar, 80 points tall, and the card between it and
            // Tuesday's.
            WorkloadBar* bar = chart->bar(2);
            // Taller than 40, so the centre pixel sits well inside the bar, away from its edges.
            ASSERT_GT(bar->height(), 40);
            const QRect area = areaOf(bar, &view);
            const QRgb inside = pixelAt(picture, area.center());
            // Four pixels to the left of the bar, on its middle row: the card showing between this
            // bar and the one before.
            const QRgb card = pixelAt(picture, {area.left() - 4, area.center().y()});
            const double ratio = screenContrast(inside, card);
            std::printf("[contrast] %-34s %-7s %s on %s %.2f:1\n", "Review's chart bar", appearance,
                        qPrintable(QColor(inside).name()), qPrintable(QColor(card).name()), ratio);
            EXPECT_GE(ratio, mark);
        });
}

} // namespace
} // namespace kestrelane
