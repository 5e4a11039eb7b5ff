// Pictures of the Week and Review pages in the window, for a person to look
// at: written only when KESTRELANE_SCREENSHOTS names a folder (skipped
// otherwise).

#include "PlannerTesting.h"
#include "dashboard/DashboardView.h"
#include "planner/WeekView.h"
#include "toolkit/Label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::decemberDay;
using testing::plannedTask;
using testing::settle;

PersistedState sampleWeek() {
    PersistedState state = PersistedState::initial();
    auto add = [&](std::string title, std::optional<LocalDay> day,
                   std::optional<std::int64_t> minutes,
                   TaskPriority priority = TaskPriority::normal) -> FocusTask& {
        FocusTask task = plannedTask(std::move(title), day, minutes);
        task.priority = priority;
        task.manualPosition = static_cast<std::int64_t>(state.tasks.size());
        state.tasks.push_back(task);
        return state.tasks.back();
    };
    add("Write the quarterly report for the board & the investors, with all appendices",
        decemberDay(14), 240, TaskPriority::critical);
    add("Plan sprint", decemberDay(14), 120, TaskPriority::high);
    add("Review budget", decemberDay(14), 150);
    FocusTask& done = add("Call supplier", decemberDay(14), 30, TaskPriority::low);
    done.status = TaskStatus::completed;
    done.completedAt = AppFixture::start();
    done.accumulatedFocusSeconds = 1820;
    add("Prepare <b>demo</b>", decemberDay(15), 90, TaskPriority::high);
    add("Team lunch", decemberDay(16), std::nullopt, TaskPriority::low);
    FocusTask& shipped = add("Ship release 2.4", decemberDay(16), 180, TaskPriority::critical);
    shipped.status = TaskStatus::completed;
    shipped.completedAt = AppFixture::start().advanced(3600);
    shipped.accumulatedFocusSeconds = 11460;
    add("Dentist", decemberDay(18), 60);
    add("Read \"Deep Work\" chapter 3", std::nullopt, 45);
    add("Sort photos", std::nullopt, std::nullopt, TaskPriority::low);
    add("Renew passport", std::nullopt, 20, TaskPriority::high);
    for (int i = 0; i < 7; ++i) {
        add("Inbox item " + std::to_string(i + 1), std::nullopt, 15);
    }
    state.proposals = {
        PlanningProposal{.taskID = state.tasks[1].id,
                         .reason = "Move work from an overloaded day",
                         .originalPlannedDay = decemberDay(14),
                         .suggestedPlannedDay = decemberDay(15)},
        PlanningProposal{.taskID = state.tasks[10].id,
                         .reason = "This task has been skipped repeatedly"},
    };
    return state;
}

TEST(PlannerScreenshots, WeekAndReview) {
    if (qEnvironmentVariableIsEmpty("KESTRELANE_SCREENSHOTS")) {
        GTEST_SKIP() << "KESTRELANE_SCREENSHOTS is not set";
    }
    const QPalette saved = QApplication::palette();
    for (const auto& [name, palette] :
         {std::pair{"light", testing::lightPalette()}, std::pair{"dark", testing::darkPalette()}}) {
        QApplication::setPalette(palette);
        testing::ViewFixture fixture;
        auto model = testing::recoveredModel(fixture, sampleWeek());
        for (const Destination destination : {Destination::week, Destination::review}) {
            model->setDestination(destination);
            for (const QSize size : {QSize(1040, 780), QSize(860, 680)}) {
                DashboardView view(*model, fixture.context);
                view.resize(size);
                view.show();
                settle();
                settle();
                const QString suffix =
                    QStringLiteral("-%1x%2-").arg(size.width()).arg(size.height()) +
                    QLatin1String(name);
                testing::screenshot(view, qtext(destination.rawValue()).toLower() + suffix);
                // The far end of the week: the unscheduled column.
                if (auto* week = qobject_cast<WeekView*>(view.page())) {
                    QScrollBar* across = week->columnsArea()->horizontalScrollBar();
                    across->setValue(across->maximum());
                    settle();
                    testing::screenshot(view, QStringLiteral("week-end") + suffix);
                }
            }
        }
        testing::finishActions(*model);
    }
    QApplication::setPalette(saved);
}

} // namespace
} // namespace kestrelane
