// The window laid out from right to left (-reverse today, a translation
// later) mirrors whole: every part starts at the right, symbols stay beside
// their texts, and a text keeps its own reading order ("25 min").

#include "tests/app/AppModelTesting.h"
#include "tests/ui/UiTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/planner/FocusCard.h"
#include "ui/planner/ReviewView.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekColumn.h"
#include "ui/planner/WeekView.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SegmentedPicker.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/Tone.h"
#include "ui/window/DashboardView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace kestrelane {
namespace {

using testing::december;
using testing::settle;

// The application laid out in `direction` while this lives.
class LayoutDirection {
public:
    // Records the application's direction before changing it so the destructor can restore it; the
    // direction is global to the application, so later tests in the same run would otherwise start
    // right to left.
    explicit LayoutDirection(Qt::LayoutDirection direction)
        : saved_(QApplication::layoutDirection()) {
        QApplication::setLayoutDirection(direction);
    }
    ~LayoutDirection() { QApplication::setLayoutDirection(saved_); }
    // Copying is refused because each copy's destructor would restore the saved direction again,
    // out of order with the original.
    LayoutDirection(const LayoutDirection&) = delete;
    LayoutDirection& operator=(const LayoutDirection&) = delete;

private:
    Qt::LayoutDirection saved_;
};

// Whether `label`'s text ends at its right edge, where a right-to-left
// layout starts.
::testing::AssertionResult startsAtTheRight(Label& label) {
    // Takes the first and last columns that carry ink in the label as drawn. The text counts as
    // starting at the right when its last ink lies within 3 pixels of the label's width: in a
    // 300-wide label, right must be at least 297.
    const auto [left, right] = testing::inkColumns(testing::drawn(label));
    if (right >= label.width() - 3 && left >= 0) {
        return ::testing::AssertionSuccess();
    }
    // The message names the text and both ink columns, so a failure shows how far from the right
    // edge the text ended.
    return ::testing::AssertionFailure() << "\"" << label.text().toStdString() << "\" drawn from "
                                         << left << " to " << right << " in " << label.width();
}

// The label of `page` that reads `text`.
Label* labelReading(QWidget* page, const QString& text) {
    // Returns the first match in findChildren order, and only a label visible within the page, so
    // a hidden label with the same text is passed over.
    for (Label* label : page->findChildren<Label*>()) {
        if (label->text() == text && label->isVisibleTo(page)) {
            return label;
        }
    }
    // A nonfatal failure, so the test goes on and the caller receives nullptr.
    ADD_FAILURE() << "no label reads " << text.toStdString();
    return nullptr;
}

TEST(RightToLeft, TextStartsAtTheRightAndKeepsItsOwnOrder) {
    // Lives for the whole test, so every widget made below takes the right-to-left direction from
    // the application.
    const LayoutDirection rightToLeft(Qt::RightToLeft);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* caption = new Label(QStringLiteral("WEEK PLAN"), TextStyle::caption);
    layout->addWidget(caption);
    window.resize(300, 100);
    window.show();
    settle();
    EXPECT_TRUE(startsAtTheRight(*caption));

    // A segment reads "25 min" in either direction, not "min 25".
    const auto segmentImage = [](Qt::LayoutDirection direction) {
        SegmentedPicker picker(QStringLiteral("Duration"),
                               {QStringLiteral("25 min"), QStringLiteral("1 hour")});
        // Set on the picker itself, this overrides the application's right-to-left direction, so
        // each call draws in exactly the direction it is given.
        picker.setLayoutDirection(direction);
        picker.setCurrentIndex(0);
        // A fixed width of 240 makes both drawings the same size, which the image comparison below
        // needs.
        picker.resize(240, picker.sizeHint().height());
        picker.show();
        settle();
        return testing::drawn(*picker.segment(0));
    };
    const QImage leftToRight = segmentImage(Qt::LeftToRight);
    // Equal images mean the segment's text was not reordered when the picker was mirrored.
    EXPECT_EQ(segmentImage(Qt::RightToLeft), leftToRight);
}

// The window on `destination`, laid out from right to left, over a day of
// work; `check` looks at its page.
void onPage(Destination destination, const std::function<void(DashboardView&)>& check) {
    // Outlives everything made below, so the view is built, checked and torn down right to left.
    const LayoutDirection rightToLeft(Qt::RightToLeft);
    PersistedState state = PersistedState::initial();
    state.tasks = {testing::estimatedTask("Write the report", december(14), 50),
                   testing::estimatedTask("Prepare the workshop", december(16), 90)};
    state.revision = 1;
    testing::RecoveredFixture fixture(state);
    // Set before the view is made, so the view opens on this page.
    fixture.model->setDestination(destination);
    QPointer<HeartbeatLoop> loop;
    // Declared before the view, so it runs after the view is destroyed and before the fixture's
    // model is. It waits until the QPointer turns null, which happens when the loop object is
    // deleted.
    const auto finishLoop =
        qScopeGuard([&] { EXPECT_TRUE(testing::waitUntil([&] { return loop.isNull(); })); });
    testing::LoopedDashboard view(*fixture.model, fixture.context);
    loop = view.loop();
    view.resize(MainWindow::defaultSize);
    view.show();
    settle();
    // A second round lets work queued during the first round run before the check looks at the
    // page.
    settle();
    check(view);
}

TEST(RightToLeft, TheSidebarsSymbolsStayBesideTheirTitles) {
    // An ASSERT inside any of these lambdas returns only from the lambda; onPage then ends
    // normally and its guards still run.
    onPage(Destination::today, [](DashboardView& view) {
        QListWidget* sidebar = view.sidebar();
        const QImage drawn = testing::drawn(*sidebar->viewport());
        for (int row = 0; row < sidebar->count(); ++row) {
            QListWidgetItem* item = sidebar->item(row);
            if (item == sidebar->currentItem()) {
                continue; // on its fill
            }
            SCOPED_TRACE(item->text().toStdString());
            const QRect area = sidebar->visualItemRect(item);
            const auto [left, right] = testing::inkColumns(drawn.copy(area));
            // The symbol at the right, the title beside it: ink only as
            // wide as both and the gap between them.
            const int title = QFontMetrics(sidebar->font()).horizontalAdvance(item->text());
            EXPECT_GE(right, area.width() - 30);
            // With a title 40 pixels wide, the ink from the symbol to the end of the title may
            // span at most 40 + 17 + 9 + 6 = 72 pixels.
            EXPECT_LE(right - left, title + 17 + 9 + 6);
        }
    });
}

TEST(RightToLeft, CaptionsStartWhereTheirTitlesStart) {
    onPage(Destination::today, [](DashboardView& view) {
        EXPECT_TRUE(startsAtTheRight(*labelReading(view.page(), QStringLiteral("TODAY"))));
        EXPECT_TRUE(startsAtTheRight(*labelReading(view.page(), QStringLiteral("Your queue"))));
    });
    onPage(Destination::blocking, [](DashboardView& view) {
        for (const char* text : {"Website Blocking", "Blocked on this computer during a session",
                                 "No browsing history leaves this computer."}) {
            EXPECT_TRUE(startsAtTheRight(*labelReading(view.page(), QString::fromUtf8(text))));
        }
    });
}

TEST(RightToLeft, TheWeeksWorkloadStandsUnderItsDay) {
    onPage(Destination::week, [](DashboardView& view) {
        // qobject_cast gives null when the page is not a WeekView, and the ASSERT then stops this
        // check.
        auto* week = qobject_cast<WeekView*>(view.page());
        ASSERT_TRUE(week);
        WeekColumn* monday = week->dayColumns().front();
        // The first column shows the 50-minute estimate of the December 14 task in hours and
        // minutes.
        EXPECT_EQ(monday->workload()->text(), QStringLiteral("0h 50m"));
        EXPECT_TRUE(startsAtTheRight(*monday->workload()));
        EXPECT_TRUE(startsAtTheRight(*labelReading(week, QStringLiteral("WEEK PLAN"))));
    });
}

TEST(RightToLeft, TaskTitlesStartAtTheRightBesideTheirRowsStart) {
    onPage(Destination::today, [](DashboardView& view) {
        auto* today = qobject_cast<TodayView*>(view.page());
        ASSERT_TRUE(today);
        auto* card = today->findChild<FocusCard*>();
        ASSERT_TRUE(card);
        // The card shows the first of the two tasks, due on the earlier day.
        EXPECT_EQ(card->title()->text(), QStringLiteral("Write the report"));
        EXPECT_TRUE(startsAtTheRight(*card->title()));
        // Asserted first, so the loop below cannot pass by checking no rows.
        ASSERT_FALSE(today->queue()->openRows().empty());
        for (TaskRow* row : today->queue()->openRows()) {
            EXPECT_TRUE(startsAtTheRight(*row->title()));
        }
    });
}

TEST(RightToLeft, ArrowsAndChevronsPointTheWayTheWindowReads) {
    onPage(Destination::week, [](DashboardView& view) {
        auto* week = qobject_cast<WeekView*>(view.page());
        ASSERT_TRUE(week);
        for (WeekColumn* column : week->dayColumns()) {
            // Right to left, every day's open button points left, the way the window reads.
            EXPECT_EQ(column->openButton()->icon().name(), QStringLiteral("arrow.left"));
        }
    });
    onPage(Destination::today, [](DashboardView& view) {
        auto* today = qobject_cast<TodayView*>(view.page());
        ASSERT_TRUE(today);
        DisclosureGroup* completed = today->queue()->completedGroup();
        EXPECT_EQ(completed->header()->icon().name(), QStringLiteral("chevron.left"));
        completed->setExpanded(true);
        // The expanded chevron points down in either direction.
        EXPECT_EQ(completed->header()->icon().name(), QStringLiteral("chevron.down"));
        // Collapsed again, so the check after the direction change sees the collapsed icon.
        completed->setExpanded(false);
        // Back to left to right, they point right again.
        view.setLayoutDirection(Qt::LeftToRight);
        EXPECT_EQ(completed->header()->icon().name(), QStringLiteral("chevron.right"));
    });
}

// The largest difference in coverage between two images of one size; the
// largest there is when their sizes differ.
int largestAlphaDifference(const QImage& one, const QImage& other) {
    // Returning the largest possible alpha difference makes images of different sizes fail any
    // tolerance, rather than letting the loop read pixels outside the smaller image.
    if (one.size() != other.size()) {
        return 255;
    }
    int largest = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            largest =
                std::max(largest, std::abs(qAlpha(one.pixel(x, y)) - qAlpha(other.pixel(x, y))));
        }
    }
    return largest;
}

TEST(RightToLeft, TheFocusCardsArrowPointsTheWayTheWindowReads) {
    onPage(Destination::today, [](DashboardView& view) {
        auto* card = view.page()->findChild<FocusCard*>();
        ASSERT_TRUE(card);
        ASSERT_EQ(card->heading()->text(), QStringLiteral("NEXT TASK"));
        // Whether the heading's symbol shows as `symbol` is drawn in its
        // secondary tone.
        SymbolImage* arrow = card->heading()->image();
        const auto drawnAs = [&](std::string_view symbol) {
            // Drawn at the arrow's width, in its secondary tone and at its device pixel ratio, so
            // both pixmaps match pixel for pixel when they show the same symbol.
            const QPixmap expected =
                symbolPixmap(symbol, arrow->width(), toneColor(Tone::secondary, arrow->palette()),
                             arrow->devicePixelRatioF());
            return largestAlphaDifference(arrow->pixmap().toImage(), expected.toImage()) <= 2;
        };
        EXPECT_TRUE(drawnAs("arrow.left.circle.fill"));
        // The negative check proves the two arrows draw differently enough for the tolerance of 2
        // to tell them apart.
        EXPECT_FALSE(drawnAs("arrow.right.circle.fill"));
        // Back to left to right, it points right again.
        view.setLayoutDirection(Qt::LeftToRight);
        EXPECT_TRUE(drawnAs("arrow.right.circle.fill"));
    });
}

TEST(RightToLeft, ReviewsCardsAndChevronsMirror) {
    onPage(Destination::review, [](DashboardView& view) {
        auto* review = qobject_cast<ReviewView*>(view.page());
        ASSERT_TRUE(review);
        for (const ReviewView::Metric& metric : review->metrics()) {
            // All three texts of each metric card must start at the right.
            EXPECT_TRUE(startsAtTheRight(*metric.title));
            EXPECT_TRUE(startsAtTheRight(*metric.value));
            EXPECT_TRUE(startsAtTheRight(*metric.detail));
        }
        // "Previous week" stands at the right and points there.
        EXPECT_GT(review->previousButton()->x(), review->nextButton()->x());
        // Right to left, "previous" points right and "next" points left, the opposite of their
        // left-to-right chevrons.
        EXPECT_EQ(review->previousButton()->icon().name(), QStringLiteral("chevron.right"));
        EXPECT_EQ(review->nextButton()->icon().name(), QStringLiteral("chevron.left"));
    });
}

} // namespace
} // namespace kestrelane
