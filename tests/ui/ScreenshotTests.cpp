// Pictures of the window and the toolkit, for a person to look at: written
// only when KESTRELANE_SCREENSHOTS names a folder (skipped otherwise).

#include "AppModelTesting.h"
#include "UiTesting.h"
#include "dashboard/DashboardView.h"
#include "planner/PlannerTesting.h"
#include "planner/PriorityBadge.h"
#include "toolkit/Card.h"
#include "toolkit/DisclosureGroup.h"
#include "toolkit/EmptyPlaceholder.h"
#include "toolkit/Label.h"
#include "toolkit/PageFrame.h"
#include "toolkit/SegmentedPicker.h"
#include "toolkit/Stepper.h"
#include "toolkit/SymbolLabel.h"
#include "toolkit/Symbols.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <map>

namespace kestrelane {
namespace {

using testing::settle;

using testing::Appearance;
using testing::appearances;

class Screenshots : public testing::ScreenshotTest {};

QWidget* gallery() {
    auto* frame = new PageFrame;
    frame->addChild(new PageHeader(QStringLiteral("Toolkit"),
                                   QStringLiteral("Every building block of the pages.")));
    auto* card = new Card;
    card->setExpandsToWidth(true);
    card->contentLayout()->setSpacing(12);
    card->contentLayout()->addWidget(new SymbolLabel("lock.fill", QStringLiteral("Start Blocking"),
                                                     TextStyle::headline, Tone::primary));
    card->contentLayout()->addWidget(new SegmentedPicker(
        QStringLiteral("Duration"), {QStringLiteral("25 min"), QStringLiteral("1 hour"),
                                     QStringLiteral("4 hours"), QStringLiteral("Custom")}));
    static_cast<SegmentedPicker*>(card->contentLayout()->itemAt(1)->widget())->setCurrentIndex(0);
    auto* stepper = new Stepper(
        1, 1440, 1, [](int v) { return QString::number(v) + QStringLiteral(" minutes"); });
    stepper->setValue(90);
    card->contentLayout()->addWidget(stepper);
    auto* badges = new QHBoxLayout;
    for (const auto priority : allCases<TaskPriority>()) {
        badges->addWidget(new PriorityBadge(priority));
    }
    badges->addStretch(1);
    card->contentLayout()->addLayout(badges);
    card->contentLayout()->addWidget(new SymbolLabel("bell.slash",
                                                     QStringLiteral("Notifications are disabled."),
                                                     TextStyle::callout, Tone::orange));
    frame->addChild(card);

    auto* small = new Card;
    small->contentLayout()->addWidget(new SymbolLabel(
        "checkmark.shield.fill", QStringLiteral("Protected today · Kestrelane-2026-12-14.json"),
        TextStyle::body, Tone::green));
    frame->addChild(small);

    auto* empty = new Card;
    empty->setExpandsToWidth(true);
    empty->contentLayout()->addWidget(
        new EmptyPlaceholder("checkmark.circle.fill", QStringLiteral("Day cleared"),
                             QStringLiteral("Add a task or choose another day.")));
    frame->addChild(empty);

    auto* group = new DisclosureGroup(QStringLiteral("Completed (2)"));
    group->contentLayout()->addWidget(new Label(QStringLiteral("Write report"), TextStyle::body));
    group->setExpanded(true);
    frame->addChild(group);

    auto* symbols = new Card;
    symbols->setExpandsToWidth(true);
    auto* grid = new QGridLayout;
    grid->setSpacing(14);
    const QStringList names = allSymbolNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* image = new SymbolImage(names[i].toStdString(), 24, Tone::primary);
        image->setToolTip(names[i]);
        grid->addWidget(image, i / 12, i % 12);
    }
    symbols->contentLayout()->addLayout(grid);
    frame->addChild(symbols);
    return frame;
}

TEST_F(Screenshots, Toolkit) {
    for (const Appearance& appearance : appearances()) {
        QApplication::setPalette(appearance.palette);
        std::unique_ptr<QWidget> page(gallery());
        page->resize(900, 1000);
        page->show();
        settle();
        testing::screenshot(*page, QStringLiteral("toolkit-") + QLatin1String(appearance.name));
    }
}

// Shows the window at `size` once its loop's first recovery has finished
// (its heartbeat an hour away); false when it did not in time.
bool showRecovered(DashboardView& view, QSize size) {
    bool recovered = false;
    QObject::connect(view.loop(), &HeartbeatLoop::recoveryFinished,
                     [&recovered] { recovered = true; });
    view.resize(size);
    view.show();
    return testing::waitUntil([&recovered] { return recovered; });
}

TEST_F(Screenshots, Window) {
    for (const Appearance& appearance : appearances()) {
        QApplication::setPalette(appearance.palette);
        testing::ViewFixture fixture;
        auto model = fixture.compose();
        for (const QSize size : {QSize(1040, 780), QSize(860, 680)}) {
            DashboardView view(*model, fixture.context, {std::chrono::hours(1)});
            ASSERT_TRUE(showRecovered(view, size));
            // What the foot of the sidebar shows when protection needs attention.
            // (No polkit agent to ask: pkexec's reason follows the message.)
            testing::published(*model).setProtectionError(
                "Administrator approval was cancelled. No changes were "
                "made. Error getting authority: Error initializing "
                "authority: Could not connect: No such file or directory");
            settle();
            testing::screenshot(
                view, QStringLiteral("window-%1x%2-")
                              .arg(QString::number(size.width()), QString::number(size.height())) +
                          QLatin1String(appearance.name));
        }
    }
}

// A day of `count` tasks on Monday 14 December (three stand out: one in
// focus with a long title, one in Arabic, one whose title just wraps on a
// Week card), with work on other days, unscheduled and completed tasks and
// two proposals for the review.
PersistedState aDayOf(int count) {
    using testing::december;
    using testing::plannerTask;
    const Instant start = testing::AppFixture::start();
    const LocalDay monday = december(14);
    PersistedState state = PersistedState::initial();
    auto add = [&](FocusTask task) -> FocusTask& {
        task.manualPosition = static_cast<std::int64_t>(state.tasks.size());
        state.tasks.push_back(std::move(task));
        return state.tasks.back();
    };
    add(plannerTask("Finish the quarterly report for the board & send it to Ana", monday,
                    [&](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.priority = TaskPriority::high;
                        t.estimatedMinutes = 50;
                        t.startedAt = start.advanced(-1500);
                        t.accumulatedFocusSeconds = 600;
                        t.activeSegmentStartedAt = start.advanced(-754);
                    }));
    add(plannerTask("\u0645\u0631\u0627\u062C\u0639\u0629 \u0645\u064A\u0632\u0627\u0646"
                    "\u064A\u0629 \u0627\u0644\u0631\u0628\u0639 \u0627\u0644\u0623\u0648"
                    "\u0644",
                    monday, [](FocusTask& t) {
                        t.priority = TaskPriority::critical;
                        t.estimatedMinutes = 30;
                        t.reminder = TaskReminder{};
                    }));
    add(plannerTask("Write the quarterly report", monday,
                    [](FocusTask& t) { t.estimatedMinutes = 45; }));
    const char* const subjects[] = {"Reply to the supplier about the March invoices",
                                    "Call the dentist",
                                    "Plan next week's sprint",
                                    "Read chapter 4",
                                    "Review pull requests",
                                    "https://example.com/a/very/long/address/that/has/no/spaces/"
                                    "anywhere/in/it/at/all"};
    for (int i = 3; i < count; ++i) {
        add(plannerTask(std::string(subjects[i % 6]) + " (" + std::to_string(i) + ")", monday,
                        [&](FocusTask& t) {
                            t.priority = allCases<TaskPriority>()[static_cast<std::size_t>(i % 4)];
                            t.estimatedMinutes = i % 3 == 0
                                                     ? std::optional<std::int64_t>()
                                                     : std::optional<std::int64_t>(15 + i % 50);
                            if (i % 10 == 0) {
                                t.status = TaskStatus::completed;
                                t.completedAt = start.advanced(-60.0 * i);
                                t.accumulatedFocusSeconds = 90.0 * i;
                            }
                        }));
    }
    FocusTask& done = add(plannerTask("Ship release 2.4", december(15), [&](FocusTask& t) {
        t.status = TaskStatus::completed;
        t.completedAt = start;
        t.estimatedMinutes = 180;
        t.accumulatedFocusSeconds = 11460;
    }));
    (void)done;
    add(plannerTask("Prepare the workshop", december(16),
                    [](FocusTask& t) { t.estimatedMinutes = 90; }));
    add(plannerTask("Renew passport", std::nullopt, [](FocusTask& t) {
        t.priority = TaskPriority::high;
        t.estimatedMinutes = 20;
    }));
    state.proposals = {
        PlanningProposal{.taskID = state.tasks[2].id,
                         .reason = "Move work from an overloaded day",
                         .originalPlannedDay = monday,
                         .suggestedPlannedDay = december(17)},
        PlanningProposal{.taskID = state.tasks[1].id,
                         .reason = "This task has been skipped repeatedly"},
    };
    state.revision = 1;
    return state;
}

// Every page of the window in three locales, with a day of 3 and of 200
// tasks, at both window sizes and in both appearances; with a sheet per page
// that puts the four pictures of one locale and day side by side.
TEST_F(Screenshots, EveryPageInEveryLocale) {
    const QLocale savedLocale;
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(savedLocale); });
    const QString folder = qEnvironmentVariable("KESTRELANE_SCREENSHOTS");
    const QSize sizes[] = {QSize(1040, 780), QSize(860, 680)};
    for (const char* locale : {"en_US", "de_DE", "ar_EG"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const int count : {3, 200}) {
            std::map<QString, std::vector<QImage>> pictures;
            for (const Appearance& appearance : appearances()) {
                QApplication::setPalette(appearance.palette);
                testing::ViewFixture fixture;
                fixture.calendar = Calendar::forLocale("UTC", locale);
                fixture.writeState(aDayOf(count));
                auto model = fixture.compose();
                for (const QSize size : sizes) {
                    DashboardView view(*model, fixture.context, {std::chrono::hours(1)});
                    ASSERT_TRUE(showRecovered(view, size));
                    for (const Destination destination : Destination::allCases) {
                        model->setDestination(destination);
                        settle();
                        settle();
                        const QString page = qtext(destination.rawValue()).toLower().remove(' ');
                        const QString name =
                            QStringLiteral("tour-%1-%2tasks-%3-%4x%5-%6")
                                .arg(QLatin1String(locale), QString::number(count), page,
                                     QString::number(size.width()), QString::number(size.height()),
                                     QLatin1String(appearance.name));
                        QImage shot = view.grab().toImage();
                        if (!folder.isEmpty()) {
                            QDir().mkpath(folder);
                            shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
                        }
                        pictures[page].push_back(std::move(shot));
                        // A scrolling page once more at its end.
                        if (auto* area = qobject_cast<QScrollArea*>(view.page())) {
                            QScrollBar* bar = area->verticalScrollBar();
                            if (bar->maximum() > 0) {
                                bar->setValue(bar->maximum());
                                settle();
                                testing::screenshot(view, name + QStringLiteral("-end"));
                                bar->setValue(0);
                            }
                        }
                    }
                }
            }
            // Light above dark, the default size left of the minimum one, at
            // half size.
            for (const auto& [page, shots] : pictures) {
                QImage sheet(1040 + 860 + 10, 2 * 780 + 10, QImage::Format_RGB32);
                sheet.fill(Qt::gray);
                QPainter painter(&sheet);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                for (std::size_t i = 0; i < shots.size(); ++i) {
                    const int row = static_cast<int>(i / 2);
                    const int column = static_cast<int>(i % 2);
                    painter.drawImage(QPoint(column * (1040 + 10), row * (780 + 10)), shots[i]);
                }
                painter.end();
                if (!folder.isEmpty()) {
                    sheet.scaled(sheet.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .save(folder +
                              QStringLiteral("/sheet-%1-%2tasks-%3.png")
                                  .arg(QLatin1String(locale), QString::number(count), page));
                }
            }
        }
    }
}

} // namespace
} // namespace kestrelane
