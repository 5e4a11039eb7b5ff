// How far the Today page scrolls: to its last item and the column's padding
// below it, never into empty space, whatever the rows' heights.

#include "tests/app/AppModelTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

namespace kestrelane {
namespace {

using testing::december;
using testing::PlannerFixture;
using testing::plannerTask;
using testing::settle;

// The column's padding below its last item.
constexpr int padding = 30;

// A title long enough to wrap onto several lines at either window size.
const std::string longTitle =
    "Read through the whole onboarding handbook and write down every question that comes up "
    "for the team meeting on Thursday, then sort the questions by who can answer them";

std::vector<FocusTask> queue(int open, int completed, int wrapped) {
    std::vector<FocusTask> tasks;
    for (int i = 0; i < open + completed; ++i) {
        const bool done = i >= open;
        const std::string title =
            i < wrapped ? longTitle + " (" + std::to_string(i) + ")" : "Task " + std::to_string(i);
        tasks.push_back(plannerTask(title, december(14), [&](FocusTask& t) {
            t.manualPosition = i;
            t.estimatedMinutes = 5 * (1 + i % 6);
            if (done) {
                t.status = TaskStatus::completed;
                t.completedAt = testing::AppFixture::start().advanced(-60);
                t.accumulatedFocusSeconds = 600;
            }
        }));
    }
    return tasks;
}

// The bottom of the lowest item the page shows, in the scrolled canvas.
int lastItemBottom(TodayView& view) {
    QWidget* canvas = view.widget();
    std::vector<QWidget*> items{view.queue()->heading(), view.reminderWarning()};
    for (TaskRow* row : view.queue()->openRows()) {
        items.push_back(row);
    }
    DisclosureGroup* group = view.queue()->completedGroup();
    items.push_back(group->header());
    if (group->isExpanded()) {
        for (TaskRow* row : view.queue()->completedRows()) {
            items.push_back(row);
        }
    }
    int bottom = 0;
    for (QWidget* item : items) {
        if (item->isVisibleTo(canvas)) {
            bottom = std::max(bottom, item->mapTo(canvas, QPoint(0, item->height())).y());
        }
    }
    return bottom;
}

// The scroll range ends `padding` below the last item; a page that fits does
// not scroll.
void expectEndsBelowTheLastItem(TodayView& view) {
    const int end = lastItemBottom(view) + padding;
    const int viewport = view.viewport()->height();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), std::max(0, end - viewport))
        << "last item ends at " << end - padding << ", viewport " << viewport << ", canvas "
        << view.widget()->height();
    if (end > viewport) {
        EXPECT_EQ(view.widget()->height(), end);
    }
}

TEST(TodayPageExtent, TheScrollRangeEndsThePaddingBelowTheLastItem) {
    struct Case {
        const char* name;
        int open;
        int completed;
        int wrapped;
        bool expandCompleted;
        bool warning;
    };
    const Case cases[] = {
        {"three rows", 3, 0, 0, false, false},
        {"seven rows and two completed", 7, 2, 0, false, false},
        {"seven rows and two completed, shown", 7, 2, 0, true, false},
        {"eight rows, two wrapped", 8, 0, 2, false, false},
        {"eight rows, two wrapped, and the reminder warning", 8, 0, 2, false, true},
        {"two hundred rows, some wrapped and completed", 180, 20, 12, true, false},
    };
    // The detail area of the default and of the smallest window.
    const QSize sizes[] = {{828, 780}, {648, 680}};
    for (const Case& c : cases) {
        PlannerFixture fixture(queue(c.open, c.completed, c.wrapped));
        if (c.warning) {
            testing::published(*fixture.model)
                .setReminderWarning(
                    "No notification service answered, so reminders cannot show. Start your "
                    "desktop's notification service, then save the task again.");
        }
        TodayView view(*fixture.model);
        view.show();
        for (const QSize& size : sizes) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            view.resize(size);
            view.queue()->completedGroup()->setExpanded(c.expandCompleted);
            settle();
            ASSERT_EQ(view.queue()->openRows().size(), static_cast<size_t>(c.open));
            expectEndsBelowTheLastItem(view);
        }
    }
}

TEST(TodayPageExtent, TheRangeFollowsRowsThatComeAndGo) {
    PlannerFixture fixture(queue(40, 0, 4));
    TodayView view(*fixture.model);
    view.resize(648, 680);
    view.show();
    settle();
    expectEndsBelowTheLastItem(view);

    // Another day with few tasks, then back: the range shrinks and grows
    // with the queue.
    fixture.model->setSelectedDay(december(15));
    settle();
    EXPECT_TRUE(view.queue()->openRows().empty());
    expectEndsBelowTheLastItem(view);
    fixture.model->setSelectedDay(december(14));
    settle();
    EXPECT_EQ(view.queue()->openRows().size(), 40u);
    expectEndsBelowTheLastItem(view);

    // Scrolled to the end, the last row is on screen.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    settle();
    TaskRow* last = view.queue()->openRows().back();
    const QPoint bottom = last->mapTo(view.viewport(), QPoint(0, last->height()));
    EXPECT_EQ(bottom.y(), view.viewport()->height() - padding);
}

} // namespace
} // namespace kestrelane
