// Pictures of the window and the toolkit, for a person to look at: each
// checked to be drawn (at its size, not one flat colour) and written when
// KESTRELANE_SCREENSHOTS names a folder.

#include "app/BlockingActions.h"
#include "app/DataFileProblem.h"
#include "app/DerivedValues.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/UiTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/dashboard/DomainEditorView.h"
#include "ui/dashboard/StatusInset.h"
#include "ui/planner/PriorityBadge.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekColumn.h"
#include "ui/planner/WeekView.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/CheckBox.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/EmptyPlaceholder.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PageFrame.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/SegmentedPicker.h"
#include "ui/toolkit/Stepper.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Symbols.h"
#include "ui/window/DashboardView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <map>

namespace kestrelane {
namespace {

using testing::settle;

using testing::Appearance;
using testing::appearances;

class Screenshots : public testing::ScreenshotTest {};

// What the pictures are checked for: a blank or missized one fails.
TEST(DrawnPicture, IsOfItsSizeAndNotOneFlatColour) {
    // isDrawnPicture is given a picture, a size and a device pixel ratio. The cases show that the
    // picture must measure size times ratio and hold more than one colour.
    QImage flat(40, 30, QImage::Format_RGB32);
    flat.fill(Qt::white);
    QImage inked = flat;
    // A single dark pixel in the last corner is enough to count as drawn.
    inked.setPixel(39, 29, qRgb(0, 0, 0));
    QWidget blank;
    blank.resize(40, 30);
    // An 80 x 60 picture passes for 40 x 30 at ratio 2. A 40 x 30 picture against a size of 40 x
    // 31 fails, as do a null image and an empty size.
    const struct {
        const char* name;
        QImage picture;
        QSize size;
        qreal ratio;
        bool drawn;
    } cases[] = {
        {"one pixel of ink", inked, QSize(40, 30), 1, true},
        {"twice the size at a ratio of 2", inked.scaled(80, 60), QSize(40, 30), 2, true},
        {"a flat colour", flat, QSize(40, 30), 1, false},
        {"an empty widget", blank.grab().toImage(), QSize(40, 30), 1, false},
        {"another size", inked, QSize(40, 31), 1, false},
        {"nothing", QImage(), QSize(40, 30), 1, false},
        {"no size", QImage(), QSize(), 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bool(testing::isDrawnPicture(c.picture, c.size, c.ratio)), c.drawn) << c.name;
    }
}

// Builds one parentless page that shows each kind of toolkit widget; the caller takes the returned
// frame, and the Toolkit test keeps it in a unique_ptr.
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
    // Item 1 of the layout is the picker just added, after the symbol label at 0. The cast is
    // unchecked, so adding a widget in between would point it at the wrong one.
    static_cast<SegmentedPicker*>(card->contentLayout()->itemAt(1)->widget())->setCurrentIndex(0);
    // Steps from 1 to 1440 by 1, each value shown through the lambda, so 90 reads as "90 minutes".
    auto* stepper = new Stepper(
        1, 1440, 1, [](int v) { return QString::number(v) + QStringLiteral(" minutes"); });
    stepper->setValue(90);
    card->contentLayout()->addWidget(stepper);
    auto* badges = new QHBoxLayout;
    // One badge for each priority, in the order allCases gives them.
    for (const auto priority : allCases<TaskPriority>()) {
        badges->addWidget(new PriorityBadge(priority));
    }
    badges->addStretch(1);
    card->contentLayout()->addLayout(badges);
    card->contentLayout()->addWidget(new SymbolLabel("bell.slash",
                                                     QStringLiteral("Notifications are disabled."),
                                                     TextStyle::callout, Tone::orange));
    frame->addChild(card);

    // The buttons of each role at both sizes, and check boxes on and off.
    auto* buttons = new Card;
    buttons->setExpandsToWidth(true);
    buttons->contentLayout()->setSpacing(12);
    auto* large = new QHBoxLayout;
    large->setSpacing(8);
    auto* done = new ActionButton(QStringLiteral("Done"), ButtonRole::prominent);
    done->setIcon(symbolIcon("checkmark", Tone::primary));
    auto* pause = new ActionButton(QStringLiteral("Pause"));
    pause->setIcon(symbolIcon("pause.fill", Tone::primary));
    // The list fixes the order in the row: Pause, Done, then Skip, all three in the large size.
    for (ActionButton* button : {pause, done, new ActionButton(QStringLiteral("Skip"))}) {
        button->setLarge(true);
        large->addWidget(button);
    }
    large->addStretch(1);
    buttons->contentLayout()->addLayout(large);
    auto* regular = new QHBoxLayout;
    regular->setSpacing(8);
    regular->addWidget(new ActionButton(QStringLiteral("Cancel")));
    regular->addWidget(new ActionButton(QStringLiteral("Save"), ButtonRole::prominent));
    regular->addWidget(new ActionButton(QStringLiteral("End Session"), ButtonRole::destructive));
    regular->addWidget(
        new ActionButton(QStringLiteral("Restore Backup\u2026"), ButtonRole::destructive));
    auto* disabled = new ActionButton(QStringLiteral("Approve"), ButtonRole::prominent);
    disabled->setEnabled(false);
    regular->addWidget(disabled);
    regular->addStretch(1);
    buttons->contentLayout()->addLayout(regular);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(16);
    // One box checked, one unchecked and one disabled.
    auto* on = new CheckBox(QStringLiteral("Remind me"));
    on->setChecked(true);
    boxes->addWidget(on);
    boxes->addWidget(new CheckBox(QStringLiteral("Schedule a start time")));
    auto* off = new CheckBox(QStringLiteral("Locked"));
    off->setEnabled(false);
    boxes->addWidget(off);
    boxes->addStretch(1);
    buttons->contentLayout()->addLayout(boxes);
    frame->addChild(buttons);

    // The only card here not set to expand to the frame's width.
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

    // Expanded, so the picture shows the group's content as well as its header.
    auto* group = new DisclosureGroup(QStringLiteral("Completed (2)"));
    group->contentLayout()->addWidget(new Label(QStringLiteral("Write report"), TextStyle::body));
    group->setExpanded(true);
    frame->addChild(group);

    auto* symbols = new Card;
    symbols->setExpandsToWidth(true);
    auto* grid = new QGridLayout;
    grid->setSpacing(14);
    // Twelve symbols to a row: index i goes to row i / 12 and column i % 12, so i = 25 lands in
    // row 2, column 1.
    const QStringList names = allSymbolNames();
    for (int i = 0; i < names.size(); ++i) {
        // Each symbol is drawn at 24, with its name as the tool tip.
        auto* image = new SymbolImage(names[i].toStdString(), 24, Tone::primary);
        image->setToolTip(names[i]);
        grid->addWidget(image, i / 12, i % 12);
    }
    symbols->contentLayout()->addLayout(grid);
    frame->addChild(symbols);
    return frame;
}

TEST_F(Screenshots, Toolkit) {
    // A fresh gallery for each appearance, built after its palette is set; the unique_ptr deletes
    // it at the end of the pass.
    for (const Appearance& appearance : appearances()) {
        QApplication::setPalette(appearance.palette);
        std::unique_ptr<QWidget> page(gallery());
        page->resize(900, 1200);
        page->show();
        settle();
        testing::screenshot(*page, QStringLiteral("toolkit-") + QLatin1String(appearance.name));
    }
}

// Shows the window at `size` once its loop's first recovery has finished
// (its heartbeat an hour away); false when it did not in time.
bool showRecovered(testing::LoopedDashboard& view, QSize size) {
    // Connected before the window is shown, so a recovery that finishes while it shows is not
    // missed.
    bool recovered = false;
    QObject::connect(view.loop(), &HeartbeatLoop::recoveryFinished,
                     [&recovered] { recovered = true; });
    view.resize(size);
    view.show();
    // waitUntil returns false if the flag is not set in time; callers ASSERT on it.
    return testing::waitUntil([&recovered] { return recovered; });
}

// The window on a first run (nothing saved yet: no state file) at 9 and
// 12 points: Today while protection needs attention, and Data Safety.
TEST_F(Screenshots, Window) {
    for (const int points : {9, 12}) {
        const testing::ApplicationFontSize font(points);
        for (const Appearance& appearance : appearances()) {
            QApplication::setPalette(appearance.palette);
            // Nothing is written to the fixture before compose, which is what makes this a first
            // run without a state file.
            testing::ViewFixture fixture;
            auto model = fixture.compose();
            // One model, shown in a new window for each size; each window is destroyed before the
            // next is made.
            for (const QSize size : testing::windowSizes) {
                testing::LoopedDashboard view(*model, fixture.context, {std::chrono::hours(1)});
                ASSERT_TRUE(showRecovered(view, size));
                // (No polkit agent to ask: pkexec's reason follows the message.)
                testing::published(*model).setProtectionError(
                    "Administrator approval is not available on this system. No changes were "
                    "made. Start a polkit authentication agent, or run Kestrelane as root, "
                    "which starts the hosts helper directly (see the README). Error getting "
                    "authority: Error initializing authority: Could not connect: No such file "
                    "or directory");
                for (const Destination destination :
                     {Destination::today, Destination::dataSafety}) {
                    model->setDestination(destination);
                    settle();
                    // Pictures are named by points, page, size and appearance. The page is the
                    // destination's raw value, lower-cased with spaces removed, so a value such as
                    // "Data Safety" would give "datasafety".
                    testing::screenshot(
                        view,
                        QStringLiteral("window-%1pt-%2-%3x%4-%5")
                            .arg(QString::number(points),
                                 qtext(destination.rawValue()).toLower().remove(' '),
                                 QString::number(size.width()), QString::number(size.height()),
                                 QLatin1String(appearance.name)));
                }
            }
        }
    }
}

// A domain longer than any row is wide; shared by aDayOf and LongDataAndManyRules.
constexpr std::string_view longDomain =
    "an-extremely-long-subdomain-label-for-layout-testing.news.example-publisher-network.co.uk";

// A day of `count` tasks on Monday 14 December (three stand out: one in
// focus with a long title, one in Arabic, one whose title just wraps on a
// Week card; among the others titles with emoji, long Arabic ones and
// addresses without a space), with work on other days, unscheduled and
// completed tasks, two proposals for the review and a blocked domain far
// longer than its row.
PersistedState aDayOf(int count) {
    using testing::december;
    using testing::plannerTask;
    const Instant start = testing::AppFixture::start();
    const LocalDay monday = december(14);
    PersistedState state = PersistedState::initial();
    // add gives each task its index as manualPosition, so tasks keep the order they are added in.
    // It returns a reference into state.tasks that stays valid only until the next push_back may
    // reallocate.
    auto add = [&](FocusTask task) -> FocusTask& {
        task.manualPosition = static_cast<std::int64_t>(state.tasks.size());
        state.tasks.push_back(std::move(task));
        return state.tasks.back();
    };
    // Task 0, the one in focus, at high priority.
    add(plannerTask("Finish the quarterly report for the finance committee and the board & send "
                    "it to Ana before Friday",
                    monday, [&](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.priority = TaskPriority::high;
                        t.estimatedMinutes = 50;
                        t.startedAt = start.advanced(-1500);
                        t.accumulatedFocusSeconds = 600;
                        t.activeSegmentStartedAt = start.advanced(-754);
                    }));
    // Task 1: critical, 30 minutes, with a default reminder; the second proposal points at it.
    add(plannerTask("\u0645\u0631\u0627\u062C\u0639\u0629 \u0645\u064A\u0632\u0627\u0646"
                    "\u064A\u0629 \u0627\u0644\u0631\u0628\u0639 \u0627\u0644\u0623\u0648"
                    "\u0644",
                    monday, [](FocusTask& t) {
                        t.priority = TaskPriority::critical;
                        t.estimatedMinutes = 30;
                        t.reminder = TaskReminder{};
                    }));
    // Task 2, which the first proposal suggests moving to a later day.
    add(plannerTask("Write the quarterly report", monday,
                    [](FocusTask& t) { t.estimatedMinutes = 45; }));
    const char* const subjects[] = {
        "Reply to the supplier about the March invoices",
        "Call the dentist",
        "Plan next week's sprint \xF0\x9F\x9A\x80\xF0\x9F\x93\x85",
        "Read chapter 4",
        "\xD9\x85\xD8\xB1\xD8\xA7\xD8\xAC\xD8\xB9\xD8\xA9 \xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1 "
        "\xD8\xA7\xD9\x84\xD9\x85\xD8\xA8\xD9\x8A\xD8\xB9\xD8\xA7\xD8\xAA \xD9\x85\xD8\xB9 "
        "\xD9\x81\xD8\xB1\xD9\x8A\xD9\x82 \xD8\xA7\xD9\x84\xD9\x85\xD8\xA7\xD9\x84\xD9\x8A\xD8\xA9 "
        "\xD9\x82\xD8\xA8\xD9\x84 \xD8\xA7\xD8\xAC\xD8\xAA\xD9\x85\xD8\xA7\xD8\xB9 "
        "\xD8\xA7\xD9\x84\xD8\xAE\xD9\x85\xD9\x8A\xD8\xB3",
        "https://example.com/a/very/long/address/that/has/no/spaces/anywhere/in/it/at/all"};
    // Three tasks are already added, so generated ones start at i = 3, and a count of 3 adds none.
    // For example, i = 10 takes subjects[4] and priority allCases()[2], gets 15 + 10 = 25 minutes
    // (10 % 3 is 1), and is completed because 10 % 10 is 0.
    for (int i = 3; i < count; ++i) {
        // The index in the title keeps repeated subjects apart.
        add(plannerTask(std::string(subjects[i % 6]) + " (" + std::to_string(i) + ")", monday,
                        [&](FocusTask& t) {
                            t.priority = allCases<TaskPriority>()[static_cast<std::size_t>(i % 4)];
                            // Every task with i divisible by 3 has no estimate.
                            t.estimatedMinutes = i % 3 == 0
                                                     ? std::optional<std::int64_t>()
                                                     : std::optional<std::int64_t>(15 + i % 50);
                            if (i % 10 == 0) {
                                t.status = TaskStatus::completed;
                                // Completed tasks finish further back and carry more focus the
                                // higher i is: i = 20 ends 1200 before start, with 1800 focused.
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
    // Proposals refer to tasks by index: tasks[2] is "Write the quarterly report" and tasks[1] is
    // the critical task with a reminder. Adding a task above them would change which tasks they
    // name.
    state.proposals = {
        PlanningProposal{.taskID = state.tasks[2].id,
                         .reason = "Move work from an overloaded day",
                         .originalPlannedDay = monday,
                         .suggestedPlannedDay = december(17)},
        PlanningProposal{.taskID = state.tasks[1].id,
                         .reason = "This task has been skipped repeatedly"},
    };
    // A domain far longer than its row.
    DomainGroup group = DomainGroup::socialDistractions();
    // Added after the group's seeded rules, with the rule's other fields left at their defaults.
    group.rules.push_back(DomainRule{.domain = std::string(longDomain)});
    state.groups = {group};
    state.revision = 1;
    return state;
}

// Data of any length and a group of thousands of rules, as an agent, a
// restored backup or a hand edit leaves them, at 1024 x 700 in the light and
// dark appearances and from right to left: titles and notes of 200,000
// characters (in focus, done, later in the week, unscheduled), a group's name
// as long, and 30,000 rules headed by hand-edited ones (a line break, the same
// site written four ways, an address) during a flexible session in which one
// rule was switched off and one removed. Every page, the domains scrolled
// into view, and the task editor.
TEST_F(Screenshots, LongDataAndManyRules) {
    using testing::december;
    using testing::plannerTask;
    // 200,000 repeated letters make titles and notes far longer than any view can show whole.
    const std::string longTitle = "Summarise the notes " + std::string(200'000, 'x');
    const Instant start = testing::AppFixture::start();
    PersistedState state = PersistedState::initial();
    // The long title appears in focus (also as its notes), completed, two days later and
    // unscheduled, with one ordinary title among them.
    state.tasks = {
        plannerTask(longTitle, december(14),
                    [&](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.notes = longTitle;
                        t.startedAt = start.advanced(-600);
                        t.activeSegmentStartedAt = start.advanced(-600);
                    }),
        plannerTask("Write the quarterly report", december(14)),
        plannerTask(longTitle, december(14),
                    [&](FocusTask& t) {
                        t.status = TaskStatus::completed;
                        t.completedAt = start.advanced(-60);
                    }),
        plannerTask(longTitle, december(16)),
        plannerTask(longTitle, std::nullopt),
    };
    // Positions follow the list order, 0 to 4.
    for (std::size_t i = 0; i < state.tasks.size(); ++i) {
        state.tasks[i].manualPosition = static_cast<std::int64_t>(i);
    }
    // Works on the initial state's first group, renamed with 200,000 more letters.
    DomainGroup& group = state.groups.front();
    group.name = "Everything that distracts " + std::string(200'000, 'y');
    // The group's seeded rules are kept aside and put back after the seven hand-written ones
    // below.
    const std::vector<DomainRule> seeded = group.rules;
    // The seven hand-written rules: one holding a line break followed by an address and a name,
    // the same name in four forms, a short address, and the long domain last.
    group.rules = {{Uuid::random(), "bank.com\n127.0.0.1 x", true},
                   {Uuid::random(), "example.com", true},
                   {Uuid::random(), "EXAMPLE.com", true},
                   {Uuid::random(), "\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45.com", true},
                   {Uuid::random(), "example.com.", true},
                   {Uuid::random(), "127.1", true},
                   {Uuid::random(), std::string(longDomain), true}};
    group.rules.insert(group.rules.end(), seeded.begin(), seeded.end());
    // 30,000 generated rules; each one whose i is divisible by 3 is switched off, 10,000 in all.
    for (int i = 0; i < 30'000; ++i) {
        group.rules.push_back(
            {Uuid::random(), "site-" + std::to_string(i) + ".example", i % 3 != 0});
    }
    state.revision = 1;

    // Left to right first, then right to left, each over every appearance kept.
    for (const bool rightToLeft : {false, true}) {
        // The saved direction is restored by the guard at the end of each pass, even when an
        // ASSERT leaves early.
        const Qt::LayoutDirection saved = QApplication::layoutDirection();
        const auto restore = qScopeGuard([&] { QApplication::setLayoutDirection(saved); });
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        for (const Appearance& appearance : appearances()) {
            // Compared as std::string so the text is compared, not the pointer; darker is left out
            // of this test.
            if (appearance.name == std::string("darker")) {
                continue;
            }
            QApplication::setPalette(appearance.palette);
            testing::ViewFixture fixture;
            // The state is written before compose, so the model starts from it.
            fixture.writeState(state);
            auto model = fixture.compose();
            testing::LoopedDashboard view(*model, fixture.context, {std::chrono::hours(1)});
            ASSERT_TRUE(showRecovered(view, QSize(1024, 700)));
            // A session is started before the rules change, so the changes are made during it.
            testing::await(model->blocking().startSession());
            // Indices 7 and 8 pass over the seven hand-written rules to the first two seeded ones,
            // in the order written above; adding a hand-written rule would shift them.
            const std::vector<DomainRule> rules = model->derived().selectedGroup().rules;
            // instagram.com switched off, facebook.com removed.
            testing::await(model->blocking().setRuleEnabled(rules[8], false));
            testing::await(model->blocking().removeRule(rules[7]));
            const QString suffix =
                QLatin1String(appearance.name) + (rightToLeft ? QStringLiteral("-rtl") : QString());
            // Each page is pictured with the session running and both changes made.
            for (const Destination destination : Destination::allCases) {
                model->setDestination(destination);
                settle();
                settle();
                // Named long-<page>-<appearance>, with -rtl added for right to left.
                testing::screenshot(view, QStringLiteral("long-") +
                                              qtext(destination.rawValue()).toLower().remove(' ') +
                                              QLatin1Char('-') + suffix);
            }
            model->setDestination(Destination::blocking);
            settle();
            auto* blocking = qobject_cast<BlockingDashboardView*>(view.page());
            ASSERT_TRUE(blocking);
            // The top of the list, and its end.
            RowListView* list = blocking->domainEditor()->domainList();
            // The list's top is taken in the coordinates of the scroll area's widget, which is
            // what the scroll bar's value measures. Scrolling to 120 above it shows the list's
            // head with some of what precedes it.
            const int top = list->mapTo(blocking->widget(), QPoint(0, 0)).y();
            blocking->verticalScrollBar()->setValue(top - 120);
            settle();
            testing::screenshot(view, QStringLiteral("long-domains-") + suffix);
            // The maximum brings the end of the 30,000-row list into view.
            blocking->verticalScrollBar()->setValue(blocking->verticalScrollBar()->maximum());
            settle();
            testing::screenshot(view, QStringLiteral("long-domains-end-") + suffix);
            // The task in focus carries the long title and notes.
            model->setSelectedTask(model->derived().taskInFocus());
            settle();
            auto* editor = view.findChild<TaskEditorView*>();
            ASSERT_TRUE(editor);
            testing::screenshot(*editor->window(), QStringLiteral("long-editor-") + suffix);
            // Deselected before the next pass builds a new window over a new model.
            model->setSelectedTask(std::nullopt);
            settle();
        }
    }
}

// The window over a day of tasks, on a 1024 x 700 screen at 9 and 12 points
// in every appearance, and from right to left (at 9 points, light): each is
// handed to `take` with the end of its pictures' names ("9pt-dark",
// "9pt-light-rtl").
void onEveryStatusLineScreen(
    const std::function<void(AppModel&, DashboardView&, const QString& settings)>& take) {
    // The guard restores the saved layout direction when each direction's pass ends.
    for (const bool rightToLeft : {false, true}) {
        const Qt::LayoutDirection saved = QApplication::layoutDirection();
        const auto restore = qScopeGuard([&] { QApplication::setLayoutDirection(saved); });
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        for (const int points : {9, 12}) {
            const testing::ApplicationFontSize font(points);
            for (const Appearance& appearance : appearances()) {
                // Right to left is pictured only once, at 9 points in light; left to right covers
                // both sizes in every appearance. Names are compared as strings, not pointers.
                if (rightToLeft && (points != 9 || appearance.name != std::string("light"))) {
                    continue;
                }
                QApplication::setPalette(appearance.palette);
                // A fresh fixture and model for each screen kept.
                testing::ViewFixture fixture;
                // aDayOf(12) gives 3 named tasks, 9 generated ones (i = 3 to 11, of which i = 10
                // is completed) and 3 off the day, 15 in all.
                fixture.writeState(aDayOf(12));
                auto model = fixture.compose();
                testing::LoopedDashboard view(*model, fixture.context, {std::chrono::hours(1)});
                // take runs only after the window has recovered.
                ASSERT_TRUE(showRecovered(view, QSize(1024, 700)));
                take(*model, view,
                     QStringLiteral("%1pt-%2%3")
                         .arg(QString::number(points), QLatin1String(appearance.name),
                              rightToLeft ? QStringLiteral("-rtl") : QString()));
            }
        }
    }
}

// The window while the data file is missing or cannot be read: the status
// line with the file, the way back and its buttons, the notice over the page
// or in its place; and the question asked before starting afresh.
TEST_F(Screenshots, DataFileProblem) {
    const std::filesystem::path file = "/home/alice/.local/share/Kestrelane/state.json";
    // A backup next to the file, saved 1500 before the fixture's start, at revision 41.
    const auto backup =
        LocalStore::StateBackup{.file = file.parent_path() / "State Backups" /
                                        "state-0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9.json",
                                .savedAt = testing::AppFixture::start().advanced(-1500),
                                .revision = 41};
    // Gone after the day was read (the page keeps it, marked as not saved);
    // unreadable from the start (the page says its tasks cannot be shown).
    const std::pair<const char*, DataFileProblem> problems[] = {
        {"missing", {DataFileProblem::Kind::missing, file, {}, backup, true}},
        {"unreadable",
         {DataFileProblem::Kind::unreadable, file,
          "The data is not valid JSON: Problem while parsing an atom starting with the letter "
          "'t'",
          backup, false}},
    };
    onEveryStatusLineScreen([&](AppModel& model, DashboardView& view, const QString& settings) {
        // Both problems are set in turn on the same model and window.
        for (const auto& [name, problem] : problems) {
            testing::published(model).setDataFileProblem(problem);
            settle();
            settle();
            const QString picture =
                QStringLiteral("datafile-%1-%2").arg(QLatin1String(name), settings);
            testing::screenshot(view, picture);
            // Only the unreadable file leads to the question: the last status button is clicked,
            // and the assertion requires the start-afresh question to have opened.
            if (std::string_view(name) == "unreadable") {
                view.statusInset()->actionButtons().back()->click();
                settle();
                ASSERT_TRUE(view.startAfreshConfirmation());
                testing::screenshot(*view.startAfreshConfirmation(),
                                    picture + QStringLiteral("-start-afresh"));
                // Rejected, so the question is closed before this screen's window goes away.
                view.startAfreshConfirmation()->reject();
                settle();
            }
        }
    });
}

// The blocking page while the hosts file holds a block that no session
// holds: the status line with "Remove Block", and the page's subtitle.
TEST_F(Screenshots, BlockWithoutASession) {
    onEveryStatusLineScreen([](AppModel& model, DashboardView& view, const QString& settings) {
        // A copy of the published session state, republished with only leftoverBlock changed.
        SessionEngineState sessions = model.published().blockingSessions();
        sessions.leftoverBlock = true;
        testing::published(model).setBlockingSessions(sessions);
        model.setDestination(Destination::blocking);
        settle();
        settle();
        // The status line must offer exactly one action.
        ASSERT_EQ(view.statusInset()->actionButtons().size(), 1u);
        testing::screenshot(view, QStringLiteral("leftover-block-") + settings);
    });
}

// Every page of the window in three locales, with a day of 3 and of 232
// tasks, at both window sizes and in every appearance; with a sheet per page
// that puts the pictures of one locale and day side by side.
TEST_F(Screenshots, EveryPageInEveryLocale) {
    // A default-constructed QLocale is a copy of the current default, put back by the guard when
    // the test ends.
    const QLocale savedLocale;
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(savedLocale); });
    // Each locale becomes the default for everything built in its pass.
    for (const char* locale : {"en_US", "de_DE", "ar_EG"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const int count : {3, 232}) {
            // Pictures per page name, gathered across appearances and sizes for this locale and
            // task count; end-of-scroll pictures are not gathered.
            std::map<QString, std::vector<QImage>> pictures;
            for (const Appearance& appearance : appearances()) {
                QApplication::setPalette(appearance.palette);
                testing::ViewFixture fixture;
                // The calendar follows the locale under test, in UTC.
                fixture.calendar = Calendar::forLocale("UTC", locale);
                fixture.writeState(aDayOf(count));
                auto model = fixture.compose();
                for (const QSize size : testing::windowSizes) {
                    testing::LoopedDashboard view(*model, fixture.context, {std::chrono::hours(1)});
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
                        // Stored in the order taken: for each appearance, one picture per window
                        // size.
                        pictures[page].push_back(testing::screenshot(view, name));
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
            // One appearance a row (light, dark, darker), the default size
            // left of the minimum one, at half size.
            for (const auto& [page, shots] : pictures) {
                // Two pictures a row, rounded up: with 6 pictures, rows is (6 + 1) / 2 = 3, and
                // the sheet is 1910 x 2360.
                const int rows = static_cast<int>((shots.size() + 1) / 2);
                // Filled grey first, so gaps and empty cells show grey.
                QImage sheet(1040 + 860 + 10, rows * (780 + 10) - 10, QImage::Format_RGB32);
                sheet.fill(Qt::gray);
                QPainter painter(&sheet);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                for (std::size_t i = 0; i < shots.size(); ++i) {
                    const int row = static_cast<int>(i / 2);
                    const int column = static_cast<int>(i % 2);
                    // Picture i goes to column i % 2 and row i / 2. The second column starts at x
                    // = 1050, after a 1040-pixel cell and a 10-pixel gap, and rows are 790 apart.
                    painter.drawImage(QPoint(column * (1040 + 10), row * (780 + 10)), shots[i]);
                }
                // Ended so that drawing is finished before the sheet is scaled and saved.
                painter.end();
                // Halved with the aspect kept, so a 1910 x 2360 sheet is saved as 955 x 1180.
                testing::savePicture(
                    sheet.scaled(sheet.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                    QStringLiteral("sheet-%1-%2tasks-%3")
                        .arg(QLatin1String(locale), QString::number(count), page));
            }
        }
    }
}

// Every page laid out from right to left (as with -reverse, or a translation
// into a right-to-left language), over a working day, in the light
// appearance.
TEST_F(Screenshots, EveryPageFromRightToLeft) {
    const Qt::LayoutDirection saved = QApplication::layoutDirection();
    // The guard puts the saved direction back when the test ends.
    const auto restore = qScopeGuard([&] { QApplication::setLayoutDirection(saved); });
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setPalette(testing::lightPalette());
    testing::ViewFixture fixture;
    // aDayOf(20) gives 3 named tasks, 17 generated ones and 3 others, 23 tasks in all.
    fixture.writeState(aDayOf(20));
    auto model = fixture.compose();
    testing::LoopedDashboard view(*model, fixture.context, {std::chrono::hours(1)});
    ASSERT_TRUE(showRecovered(view, MainWindow::defaultSize));
    for (const Destination destination : Destination::allCases) {
        model->setDestination(destination);
        settle();
        settle();
        testing::screenshot(view, QStringLiteral("rtl-") +
                                      qtext(destination.rawValue()).toLower().remove(' '));
    }
}

// Where the keyboard left the focus, in a 1024 x 700 window at 9 and 12
// points in every appearance: the Blocking page after Return added a domain,
// a Week card after a keyboard "Move", the Devices page, and Today and Week
// laid out from right to left (-reverse).
TEST_F(Screenshots, WhereTheKeyboardLeftTheFocus) {
    const QSize size(1024, 700);
    for (const int points : {9, 12}) {
        const testing::ApplicationFontSize font(points);
        for (const Appearance& appearance : appearances()) {
            QApplication::setPalette(appearance.palette);
            testing::ViewFixture fixture;
            fixture.writeState(aDayOf(20));
            auto model = fixture.compose();
            const QString suffix =
                QStringLiteral("-%1pt-").arg(points) + QLatin1String(appearance.name);
            {
                testing::LoopedDashboard view(*model, fixture.context, {std::chrono::hours(1)});
                ASSERT_TRUE(showRecovered(view, size));
                // The window is activated and marked with Qt::WA_KeyboardFocusChange, the
                // attribute Qt sets when focus moves by keyboard, so focus is drawn as if reached
                // by Tab.
                view.activateWindow();
                view.setAttribute(Qt::WA_KeyboardFocusChange);

                model->setDestination(Destination::blocking);
                settle();
                auto* blocking = qobject_cast<BlockingDashboardView*>(view.page());
                ASSERT_TRUE(blocking);
                QLineEdit* field = blocking->domainEditor()->domainField();
                // Focused with the Tab reason, as a keyboard user would reach it.
                field->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(field, QStringLiteral("news.example.org"));
                QTest::keyClick(field, Qt::Key_Return);
                // An emptied field is taken as the sign that Return added the domain.
                ASSERT_TRUE(testing::waitUntil([&] { return field->text().isEmpty(); }));
                settle();
                settle();
                testing::screenshot(view, QStringLiteral("focus-blocking-added-domain") + suffix);

                model->setDestination(Destination::devices);
                settle();
                testing::screenshot(view, QStringLiteral("focus-devices") + suffix);

                model->setDestination(Destination::week);
                settle();
                auto* week = qobject_cast<WeekView*>(view.page());
                ASSERT_TRUE(week);
                WeekColumn* monday = week->dayColumns().at(0);
                WeekColumn* wednesday = week->dayColumns().at(2);
                // The third derived task, to be moved from the Monday column to the Wednesday one.
                const Uuid moved = model->derived().tasks().at(2).id;
                // focusRow gives the task's card focus with the Tab reason; rowOf must find the
                // task in the Monday column, as its optional is dereferenced unchecked.
                monday->cards()->focusRow(*monday->rowOf(moved), 0, Qt::TabFocusReason);
                settle();
                // Space on the focused card opens the move menu, which the assertion requires to
                // be visible.
                QTest::keyClick(monday->cards(), Qt::Key_Space);
                QMenu* menu = monday->moveMenu();
                ASSERT_TRUE(menu && menu->isVisible());
                // The third action, which the wait below requires to land the task in the column
                // at index 2.
                menu->setActiveAction(menu->actions().at(2));
                QTest::keyClick(menu, Qt::Key_Return);
                ASSERT_TRUE(
                    testing::waitUntil([&] { return wednesday->rowOf(moved).has_value(); }));
                // The window is activated again after the menu closes, and the wait requires the
                // Wednesday cards to hold focus before the picture.
                view.activateWindow();
                ASSERT_TRUE(testing::waitUntil([&] { return wednesday->cards()->hasFocus(); }));
                settle();
                settle();
                testing::screenshot(view, QStringLiteral("focus-week-after-move") + suffix);
            }
            {
                const Qt::LayoutDirection saved = QApplication::layoutDirection();
                const auto restore = qScopeGuard([&] { QApplication::setLayoutDirection(saved); });
                QApplication::setLayoutDirection(Qt::RightToLeft);
                // The right-to-left window is built after the direction is set.
                testing::LoopedDashboard view(*model, fixture.context, {std::chrono::hours(1)});
                ASSERT_TRUE(showRecovered(view, size));
                for (const Destination destination : {Destination::today, Destination::week}) {
                    model->setDestination(destination);
                    settle();
                    settle();
                    // On Today, the completed group is collapsed before its picture.
                    if (auto* today = qobject_cast<TodayView*>(view.page())) {
                        today->queue()->completedGroup()->setExpanded(false);
                    }
                    testing::screenshot(view, QStringLiteral("focus-rtl-") +
                                                  qtext(destination.rawValue()).toLower() + suffix);
                }
            }
        }
    }
}

// The pages, the task editor, the alert and the restore question with the
// application font at 9 and at 12 points, in every appearance, at both
// window sizes and as the window opens on a 1024 x 700 screen, over the day
// of 232 tasks, while protection needs attention.
TEST_F(Screenshots, EveryPageAtNineAndTwelvePoints) {
    // The two window sizes, and the size the window takes on a 1024 x 700 screen.
    const QSize sizes[] = {testing::windowSizes[0], testing::windowSizes[1],
                           testing::smallScreenWindowSize()};
    for (const int points : {9, 12}) {
        const testing::ApplicationFontSize font(points);
        for (const Appearance& appearance : appearances()) {
            QApplication::setPalette(appearance.palette);
            testing::ViewFixture fixture;
            // aDayOf(232) gives 3 named tasks, 229 generated ones (23 of them completed, i = 10 to
            // 230 by tens) and 3 others, 235 tasks in all.
            fixture.writeState(aDayOf(232));
            auto model = fixture.compose();
            for (const QSize size : sizes) {
                // A new window for each size over the same model, destroyed at the end of that
                // size's pass.
                testing::LoopedDashboard view(*model, fixture.context, {std::chrono::hours(1)});
                ASSERT_TRUE(showRecovered(view, size));
                // Set for each new window, after it has recovered.
                testing::published(*model).setProtectionError(
                    "Administrator approval was cancelled. No changes were made.");
                const QString suffix =
                    QStringLiteral("-%1x%2-").arg(size.width()).arg(size.height()) +
                    QLatin1String(appearance.name);
                // Names read as fonts-<points>pt-<page>-<width>x<height>-<appearance>.
                const QString prefix = QStringLiteral("fonts-%1pt-").arg(points);
                for (const Destination destination : Destination::allCases) {
                    model->setDestination(destination);
                    settle();
                    settle();
                    const QString page = qtext(destination.rawValue()).toLower().remove(' ');
                    // On Today, the completed group is opened first so that its rows are in the
                    // pictures.
                    if (destination == Destination::today) {
                        auto* today = qobject_cast<TodayView*>(view.page());
                        ASSERT_TRUE(today);
                        today->queue()->completedGroup()->setExpanded(true);
                        settle();
                    }
                    testing::screenshot(view, prefix + page + suffix);
                    // A page with room to scroll is pictured once more at its end, then scrolled
                    // back to the top.
                    if (auto* area = qobject_cast<QScrollArea*>(view.page())) {
                        QScrollBar* bar = area->verticalScrollBar();
                        if (bar->maximum() > 0) {
                            bar->setValue(bar->maximum());
                            settle();
                            testing::screenshot(view,
                                                prefix + page + suffix + QStringLiteral("-end"));
                            bar->setValue(0);
                        }
                    }
                }
                // The editor of the task with the long title.
                model->setSelectedTask(model->derived().tasks().front());
                settle();
                // If no dialog appears, the picture is skipped rather than failing the test.
                if (auto* sheet = view.findChild<QDialog*>()) {
                    testing::screenshot(*sheet, prefix + QStringLiteral("editor") + suffix);
                }
                model->setSelectedTask(std::nullopt);
                // The alert of a failed action, naming the line to mend.
                testing::published(*model).setEditorError(
                    "Kestrelane found malformed managed markers and left the hosts file "
                    "unchanged.\n/etc/hosts, line 12: # old note: # BEGIN KESTRELANE MANAGED "
                    "BLOCK");
                settle();
                // The message box is pictured when one appears; when none does, nothing fails.
                if (auto* box = view.findChild<QMessageBox*>()) {
                    testing::screenshot(*box, prefix + QStringLiteral("alert") + suffix);
                }
                // Dismissed so the next steps start without the alert.
                model->dismissError();
                settle();
                // The question before a restore.
                model->setDestination(Destination::dataSafety);
                settle();
                auto* safety = qobject_cast<DataSafetyView*>(view.page());
                ASSERT_TRUE(safety);
                // Queued as the file picker's answer, so the click below chooses this file.
                fixture.filePicker.answers = {fixture.folder / "Kestrelane Backup.json"};
                safety->restoreButton()->click();
                settle();
                // The confirmation is pictured only when it opened, then cancelled through its own
                // button.
                if (safety->confirmation()) {
                    testing::screenshot(*safety->confirmation(),
                                        prefix + QStringLiteral("restore-confirmation") + suffix);
                    safety->cancelRestoreButton()->click();
                    settle();
                }
                // Back on Today before the next window size.
                model->setDestination(Destination::today);
            }
        }
    }
}

} // namespace
} // namespace kestrelane
