// Pictures of the Today page and the task editor, for a person to look at:
// written only when KESTRELANE_SCREENSHOTS names a folder (skipped otherwise).

#include "PlannerTesting.h"
#include "dashboard/DashboardView.h"
#include "planner/TaskEditorView.h"
#include "planner/TaskQueue.h"
#include "planner/TodayView.h"
#include "toolkit/DisclosureGroup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>

namespace kestrelane {
namespace {

using testing::december;
using testing::PlannerFixture;
using testing::plannerTask;
using testing::settle;

const Instant start = testing::AppFixture::start();

class PlannerScreenshots : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KESTRELANE_SCREENSHOTS")) {
            GTEST_SKIP() << "KESTRELANE_SCREENSHOTS is not set";
        }
        saved_ = QApplication::palette();
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    static std::vector<std::pair<QString, QPalette>> appearances() {
        return {{QStringLiteral("light"), testing::lightPalette()},
                {QStringLiteral("dark"), testing::darkPalette()}};
    }

private:
    QPalette saved_;
};

std::vector<FocusTask> aBusyDay() {
    const LocalDay monday = december(14);
    return {
        plannerTask("Finish the quarterly report for the board & send it to Ana", monday,
                    [](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.priority = TaskPriority::high;
                        t.estimatedMinutes = 50;
                        t.startedAt = start.advanced(-1500);
                        t.accumulatedFocusSeconds = 600;
                        t.activeSegmentStartedAt = start.advanced(-754);
                        t.manualPosition = 0;
                    }),
        plannerTask("Review pull requests", monday,
                    [](FocusTask& t) {
                        t.priority = TaskPriority::critical;
                        t.estimatedMinutes = 30;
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
            PlannerFixture fixture(busy ? aBusyDay() : std::vector<FocusTask>{});
            if (busy) {
                fixture.model->setReminderWarning("Notifications are disabled in System Settings.");
            }
            for (const QSize size : {QSize(1040, 780), QSize(860, 680)}) {
                DashboardView window(*fixture.model, fixture.context);
                window.resize(size);
                window.show();
                settle();
                auto* today = qobject_cast<TodayView*>(window.page());
                ASSERT_TRUE(today);
                today->queue()->completedGroup()->setExpanded(busy);
                settle();
                const QString shot =
                    QStringLiteral("today-%1-%2x%3-%4")
                        .arg(busy ? QStringLiteral("busy") : QStringLiteral("empty"),
                             QString::number(size.width()), QString::number(size.height()), name);
                testing::screenshot(window, shot);
                // The whole column, scrolled or not.
                testing::screenshot(*today->widget(), shot + QStringLiteral("-page"));
            }
        }
    }
}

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
                            t.accumulatedFocusSeconds = 7530;
                            t.scheduledStart = start.advanced(4 * 3600);
                            t.reminder = TaskReminder{};
                        }),
            {DomainGroup::socialDistractions(), work}, [](const FocusTask&, AppModel::TimeSpent) {},
            [] {}, start, "UTC", "en_US");
        editor.show();
        settle();
        testing::screenshot(editor, QStringLiteral("editor-") + name);
    }
}

} // namespace
} // namespace kestrelane
