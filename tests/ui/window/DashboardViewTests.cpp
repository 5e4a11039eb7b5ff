#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/blocking/HostsDocument.h"
#include "core/model/FocusTask.h"
#include "core/support/Files.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/UiTesting.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/dashboard/StatusInset.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/window/DashboardView.h"
#include "ui/window/EditorSheet.h"
#include "ui/window/ErrorAlert.h"
#include "ui/window/MainWindow.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <fstream>

namespace kestrelane {
namespace {

using testing::await;
using testing::settle;
using testing::waitUntil;

constexpr std::chrono::milliseconds shortInterval{40};

LoopOptions shortLoop() {
    return {shortInterval, TimerSleeper::factory()};
}

// Counts what one loop does, and checks that its heartbeats never overlap
// and keep at least one interval between them.
struct LoopWatch {
    explicit LoopWatch(HeartbeatLoop* loop) {
        QObject::connect(loop, &HeartbeatLoop::recoveryStarted, [this] { ++recoveries; });
        QObject::connect(loop, &HeartbeatLoop::recoveryFinished, [this] { sinceLast.start(); });
        QObject::connect(loop, &HeartbeatLoop::heartbeatStarted, [this] {
            ++heartbeats;
            overlapped = overlapped || running;
            running = true;
            if (sinceLast.isValid()) {
                shortestGap = std::min(shortestGap, sinceLast.elapsed());
            }
        });
        QObject::connect(loop, &HeartbeatLoop::heartbeatFinished, [this] {
            running = false;
            sinceLast.start();
        });
        QObject::connect(loop, &HeartbeatLoop::finished, [this] { finished = true; });
    }
    int recoveries = 0;
    int heartbeats = 0;
    bool running = false;
    bool overlapped = false;
    bool finished = false;
    qint64 shortestGap = std::numeric_limits<qint64>::max();
    QElapsedTimer sinceLast;
};

struct Dashboard : testing::ViewFixture {
    Dashboard() {
        writeState(PersistedState::initial());
        model = compose();
    }
    // The windows of a test are gone by now; their loops' last heartbeats
    // finish before the model goes.
    ~Dashboard() { HeartbeatLoop::finishAll(*model, std::chrono::seconds(10)); }
    std::unique_ptr<testing::LoopedWindow> open() {
        auto window = std::make_unique<testing::LoopedWindow>(*model, context, shortLoop());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        return window;
    }
    std::unique_ptr<AppModel> model;
};

TEST(DashboardLoop, RecoversWhenTheContentAppearsThenBeatsWithoutOverlap) {
    Dashboard d;
    auto window = d.open();
    LoopWatch watch(window->loop());
    ASSERT_TRUE(waitUntil([&] { return watch.heartbeats >= 5; }));
    EXPECT_EQ(watch.recoveries, 1);
    EXPECT_FALSE(watch.overlapped);
    EXPECT_GE(watch.shortestGap, shortInterval.count() - 2);
    // The recovery made the day's backup; the heartbeats move the clock.
    EXPECT_EQ(d.model->published().backupStatus().text,
              "Protected today \u00b7 Kestrelane-2026-12-14.json");
    EXPECT_TRUE(std::filesystem::exists(d.dailyBackupFolder() / "Kestrelane-2026-12-14.json"));
    d.clock.advance(5);
    ASSERT_TRUE(waitUntil([&] { return d.model->published().now() == d.clock.now(); }));
}

TEST(DashboardLoop, KeepsBeatingWhileTheWindowIsMinimisedOrHidden) {
    Dashboard d;
    auto window = d.open();
    LoopWatch watch(window->loop());
    ASSERT_TRUE(waitUntil([&] { return watch.heartbeats >= 1; }));
    window->showMinimized();
    int before = watch.heartbeats;
    ASSERT_TRUE(waitUntil([&] { return watch.heartbeats >= before + 3; }));
    window->hide();
    before = watch.heartbeats;
    ASSERT_TRUE(waitUntil([&] { return watch.heartbeats >= before + 3; }));
    EXPECT_EQ(watch.recoveries, 1);
}

TEST(DashboardLoop, ClosingGivesOneLastHeartbeatAndReopeningRecoversAgain) {
    Dashboard d;
    auto window = std::make_unique<testing::LoopedWindow>(
        *d.model, d.context,
        LoopOptions{std::chrono::milliseconds(300'000), TimerSleeper::factory()});
    window->show();
    QPointer<HeartbeatLoop> loop = window->loop();
    LoopWatch first(loop);
    // Recovered and now in its (long) first sleep.
    ASSERT_TRUE(waitUntil([&] { return first.recoveries == 1 && first.sinceLast.isValid(); }));
    EXPECT_EQ(first.heartbeats, 0);

    window.reset(); // closing the window destroys its content
    ASSERT_TRUE(waitUntil([&] { return first.finished; }));
    EXPECT_EQ(first.heartbeats, 1);
    ASSERT_TRUE(waitUntil([&] { return loop.isNull(); })); // it cleans up after itself
    for (int i = 0; i < 10; ++i) {
        settle();
    }
    EXPECT_EQ(first.heartbeats, 1);

    auto reopened = d.open();
    LoopWatch second(reopened->loop());
    ASSERT_TRUE(waitUntil([&] { return second.heartbeats >= 1; }));
    EXPECT_EQ(second.recoveries, 1);
}

TEST(StatusLine, ColoursItsCircleByTheLinesLevel) {
    const std::pair<ProtectionLevel, Tone> cases[] = {
        {ProtectionLevel::waiting, Tone::orange},
        {ProtectionLevel::needsAttention, Tone::orange},
        {ProtectionLevel::active, Tone::green},
        {ProtectionLevel::ready, Tone::secondary},
    };
    StatusInset inset;
    for (const auto& [level, tone] : cases) {
        inset.showLine({level, QStringLiteral("Caption"), std::nullopt, std::nullopt});
        EXPECT_EQ(inset.circle(), tone);
    }
}

// Waiting for the data file wins over everything else: the pages hold no
// tasks yet, whatever the engine says; the note takes the error's place,
// without "Reapply protection".
TEST(StatusLine, WaitingForTheDataFileSaysSo) {
    for (const auto& error :
         {std::optional<std::string>(), std::optional<std::string>("Failed.")}) {
        SessionEngineState sessions;
        sessions.protectionStatus = ProtectionStatus::active;
        const ProtectionStatusLine line =
            protectionStatusLine(error, sessions, /*waitingForDataFile=*/true);
        EXPECT_EQ(line.level, ProtectionLevel::waiting);
        EXPECT_EQ(line.caption, QStringLiteral("Waiting for the data file\u2026"));
        EXPECT_FALSE(line.error);
        EXPECT_EQ(line.note, QStringLiteral("Another Kestrelane program is using it. Your tasks "
                                            "show once it is free."));
    }
    Dashboard d;
    await(d.model->heartbeat().recover());
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.show();
    testing::published(*d.model).setWaitingForDataFile(true);
    settle();
    StatusInset& inset = *view.statusInset();
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Waiting for the data file\u2026"));
    EXPECT_TRUE(inset.errorText()->isVisible());
    EXPECT_FALSE(inset.reapplyButton()->isVisible());
    testing::published(*d.model).setWaitingForDataFile(false);
    settle();
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Ready"));
    EXPECT_FALSE(inset.errorText()->isVisible());
}

// A data file spoilt while the app runs: the status line says so in red and
// offers the way back as buttons. "Restore Backup…" is the Data Safety
// page's own; "Start Afresh…" asks first (Return and Escape cancel), and
// once the file reads again the buttons go and the keyboard stays on the
// status line.
TEST(StatusLine, ADataFileThatCannotBeReadOffersTheWayBack) {
    Dashboard d;
    PersistedState stored = PersistedState::initial();
    stored.revision = 4;
    d.writeState(stored);
    stored.revision = 5;
    d.writeState(stored);
    const auto model = d.compose();
    await(model->heartbeat().recover());
    testing::LoopedDashboard view(*model, d.context, {std::chrono::milliseconds(300'000)});
    view.resize(1024, 700);
    view.show();
    view.activateWindow();
    testing::writeTextFile(d.stateFile(), "this is not JSON");
    await(model->heartbeat().beat());
    settle();

    StatusInset& inset = *view.statusInset();
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Data file cannot be read"));
    EXPECT_EQ(inset.circle(), Tone::red);
    EXPECT_TRUE(inset.errorText()->isVisible());
    EXPECT_FALSE(inset.reapplyButton()->isVisible());
    QStringList labels;
    for (QPushButton* button : inset.actionButtons()) {
        EXPECT_TRUE(button->isVisible());
        labels << button->text();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Save Shown Data"),
                                   QStringLiteral("Restore State Backup"),
                                   QStringLiteral("Restore Backup\u2026"),
                                   QStringLiteral("Start Afresh\u2026")}));

    // "Restore Backup…" opens the Data Safety page's panel (cancelled here).
    d.filePicker.answers.push_back(std::nullopt);
    inset.actionButtons()[2]->click();
    settle();
    EXPECT_EQ(model->published().destination(), Destination::dataSafety);
    EXPECT_EQ(d.filePicker.openPanels, 1);

    // "Start Afresh…" asks first; declined, nothing changes.
    inset.actionButtons()[3]->click();
    settle();
    QMessageBox* box = view.startAfreshConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Start afresh with an empty task list?"));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(box->escapeButton(), box->defaultButton());
    box->defaultButton()->click();
    settle();
    EXPECT_FALSE(view.startAfreshConfirmation());
    EXPECT_EQ(readFile(d.stateFile()), "this is not JSON");

    // The latest state backup, from the keyboard: once the file reads, the
    // buttons go and the keyboard stays on the status line that took their
    // place.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    inset.actionButtons()[1]->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), inset.actionButtons()[1]);
    QTest::keyClick(inset.actionButtons()[1], Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !model->published().dataFileProblem(); }));
    settle();
    EXPECT_TRUE(inset.actionButtons().empty());
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Ready"));
    EXPECT_EQ(QApplication::focusWidget(), inset.caption());
    // The backup of revision 4, saved above the revision 5 the app had read.
    EXPECT_EQ(d.readState().revision, 6);

    // Confirmed, "Start Afresh" starts afresh.
    testing::writeTextFile(d.stateFile(), "this is not JSON either");
    await(model->heartbeat().beat());
    settle();
    ASSERT_EQ(inset.actionButtons().size(), 4u);
    inset.actionButtons()[3]->click();
    settle();
    ASSERT_TRUE(view.startAfreshConfirmation());
    for (QAbstractButton* button : view.startAfreshConfirmation()->buttons()) {
        if (button->text() == QStringLiteral("Start Afresh")) {
            button->click();
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !model->published().dataFileProblem(); }));
    EXPECT_TRUE(d.readState().tasks.empty());
    EXPECT_GT(d.readState().revision, 4);
}

// A block in the hosts file that no session holds: the status line says that
// websites are still blocked and offers "Remove Block", which takes it out
// through the helper; the keyboard then goes on from the sidebar.
TEST(StatusLine, ABlockWithoutASessionIsRemovedFromTheStatusLine) {
    Dashboard d;
    const std::string before = readFile(d.hostsFile);
    testing::writeTextFile(d.hostsFile, HostsDocument(before).applying({"example.com"}));
    await(d.model->heartbeat().recover());
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.resize(1024, 700);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    settle();

    StatusInset& inset = *view.statusInset();
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Websites still blocked"));
    EXPECT_EQ(inset.circle(), Tone::orange);
    EXPECT_TRUE(inset.errorText()->isVisible());
    EXPECT_FALSE(inset.reapplyButton()->isVisible());
    ASSERT_EQ(inset.actionButtons().size(), 1u);
    QPushButton* remove = inset.actionButtons()[0];
    EXPECT_EQ(remove->text(), QStringLiteral("Remove Block"));
    EXPECT_TRUE(remove->isVisible());

    remove->setFocus();
    QTest::keyClick(remove, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return readFile(d.hostsFile) == before; }));
    ASSERT_TRUE(waitUntil([&] { return !d.model->published().blockingSessions().leftoverBlock; }));
    settle();
    EXPECT_EQ(d.runner->calls(), 1);
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(inset.actionButtons().empty());
    // The keyboard stays on the status line that took the button's place.
    EXPECT_EQ(QApplication::focusWidget(), inset.caption());
}

// The texts of the labels in `widget` that show.
QStringList shownTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

// Before, a state file that could not be read at start showed as an empty
// day ("Day cleared", "0 tasks · 0h 0m") beside "Data file cannot be read".
// Now the pages of tasks say that they cannot be shown; once the data was
// read, they keep it under a note that nothing is saved.
TEST(DataNotice, TasksThatCannotBeShownAreNotAnEmptyDay) {
    Dashboard d;
    PersistedState stored = PersistedState::initial();
    stored.revision = 4;
    stored.tasks = {
        testing::makeTask("Write report", LocalDay{2026, 12, 14}, testing::AppFixture::start())};
    d.writeState(stored);
    stored.revision = 5;
    d.writeState(stored);
    testing::writeTextFile(d.stateFile(), "this is not JSON");
    const auto model = d.compose();
    await(model->heartbeat().recover());
    testing::LoopedDashboard view(*model, d.context, {std::chrono::milliseconds(300'000)});
    view.resize(1024, 700);
    view.show();
    settle();

    ASSERT_TRUE(view.showsNoticePage());
    QStringList texts = shownTexts(view);
    EXPECT_TRUE(texts.contains(QStringLiteral("Your tasks cannot be shown")))
        << texts.join('|').toStdString();
    for (const QString& text : texts) {
        EXPECT_NE(text, QStringLiteral("Day cleared"));
        EXPECT_FALSE(text.startsWith(QStringLiteral("0 tasks"))) << text.toStdString();
    }
    EXPECT_FALSE(view.notice()->isVisible());
    // A page that shows no tasks shows the notice above it.
    model->setDestination(Destination::blocking);
    settle();
    EXPECT_FALSE(view.showsNoticePage());
    EXPECT_TRUE(view.notice()->isVisible());
    EXPECT_TRUE(view.notice()->text().startsWith(QStringLiteral("Your tasks cannot be shown: ")));

    model->setDestination(Destination::today);
    await(model->backups().restoreLatestStateBackup());
    settle();
    EXPECT_FALSE(view.showsNoticePage());
    EXPECT_FALSE(view.notice()->isVisible());
    EXPECT_TRUE(shownTexts(view).contains(QStringLiteral("Write report")));

    // Gone once read: the day stays as read, marked as not saved.
    std::filesystem::remove(d.stateFile());
    await(model->heartbeat().beat());
    settle();
    EXPECT_FALSE(view.showsNoticePage());
    EXPECT_TRUE(view.notice()->isVisible());
    EXPECT_TRUE(view.notice()->text().startsWith(QStringLiteral("Not saved: ")));
    EXPECT_TRUE(shownTexts(view).contains(QStringLiteral("Write report")));
}

TEST(StatusLine, ShowsTheModelsProtectionAndRetries) {
    Dashboard d;
    await(d.model->heartbeat().recover());
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.resize(1040, 780);
    view.show();
    StatusInset& inset = *view.statusInset();
    settle();
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Ready"));
    EXPECT_FALSE(inset.reapplyButton()->isVisible());

    // A running session whose block is in force.
    await(d.model->blocking().startSession());
    ASSERT_EQ(d.model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
    settle();
    EXPECT_EQ(inset.circle(), Tone::green);
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Blocking active"));

    // An error wins over the engine's state; its text is shown verbatim and
    // wraps at full height.
    const std::string error =
        "<b>Kestrelane</b> could not write the hosts file. The administrator prompt was "
        "dismissed, so the websites of this session are not blocked. Try again to restore it.";
    testing::published(*d.model).setProtectionError(error);
    settle();
    EXPECT_EQ(inset.circle(), Tone::orange);
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Protection needs attention"));
    EXPECT_EQ(inset.errorText()->text(), qtext(error));
    EXPECT_EQ(inset.errorText()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(inset.errorText()->isVisible());
    EXPECT_GE(inset.errorText()->height(),
              inset.errorText()->heightForWidth(inset.errorText()->width()));
    EXPECT_GT(inset.errorText()->height(), 3 * inset.errorText()->fontMetrics().height());
    ASSERT_TRUE(inset.reapplyButton()->isVisible());

    // "Reapply protection" asks the engine again; the model then publishes the
    // engine's (now clear) error. Pressed from the keyboard, it leaves the
    // focus on the status line that takes its place, not on whatever comes
    // next in the window.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    inset.reapplyButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(inset.reapplyButton()->hasFocus());
    QTest::keyClick(inset.reapplyButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !d.model->published().protectionError(); }));
    settle();
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Blocking active"));
    EXPECT_FALSE(inset.reapplyButton()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), inset.caption());
    await(d.model->blocking().endFlexible());
}

TEST(StatusLine, ItsCaptionIsWholeAtEveryFontSizeAndSidebarWidth) {
    for (const int points : testing::uiFontSizes) {
        SCOPED_TRACE(points);
        const testing::ApplicationFontSize font(points);
        Dashboard d;
        await(d.model->heartbeat().recover());
        testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
        bool recovered = false;
        QObject::connect(view.loop(), &HeartbeatLoop::recoveryFinished,
                         [&recovered] { recovered = true; });
        view.resize(860, 680);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return recovered; }));
        testing::published(*d.model).setProtectionError("The block could not be written.");
        settle();
        auto* splitter = view.findChild<QSplitter*>();
        ASSERT_TRUE(splitter);
        StatusInset& inset = *view.statusInset();
        // As the window opens, and with the sidebar dragged to its narrowest.
        for (const bool narrowest : {false, true}) {
            SCOPED_TRACE(narrowest ? "narrowest sidebar" : "default sidebar");
            if (narrowest) {
                splitter->setSizes({0, 860});
                settle();
            }
            Label* caption = inset.caption();
            EXPECT_EQ(caption->text(), QStringLiteral("Protection needs attention"));
            EXPECT_TRUE(testing::showsWholeText(*caption));
            EXPECT_LE(caption->geometry().right(), inset.rect().right());
            EXPECT_TRUE(testing::showsWholeText(*inset.errorText()));
        }
    }
}

TEST(Sidebar, FollowsTheDestinationBothWays) {
    Dashboard d;
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.show();
    settle();
    QListWidget& list = *view.sidebar();
    ASSERT_EQ(list.count(), 6);
    const char* titles[] = {"Today", "Week", "Review", "Blocking", "Devices", "Data Safety"};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(list.item(row)->text(), QString::fromUtf8(titles[row]));
    }
    EXPECT_TRUE(list.item(0)->isSelected());
    QWidget* today = view.page();

    // Choosing a row sets the destination and builds that page.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(1)).center());
    EXPECT_EQ(d.model->published().destination(), std::optional<Destination>(Destination::week));
    settle();
    EXPECT_EQ(view.pageDestination(), Destination::week);
    EXPECT_NE(view.page(), today);

    // A change made elsewhere moves the selection; none selects no row and
    // shows Today.
    d.model->setDestination(Destination::dataSafety);
    settle();
    EXPECT_TRUE(list.item(5)->isSelected());
    d.model->setDestination(std::nullopt);
    settle();
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_EQ(view.pageDestination(), Destination::today);
}

TEST(Sidebar, KeepsThePageAcrossHeartbeats) {
    Dashboard d;
    testing::LoopedDashboard view(*d.model, d.context, shortLoop());
    view.show();
    d.model->setDestination(Destination::review);
    settle();
    QPointer<QWidget> page = view.page();
    LoopWatch watch(view.loop());
    ASSERT_TRUE(waitUntil([&] { return watch.heartbeats >= 3; }));
    EXPECT_EQ(view.page(), page.data());
    EXPECT_FALSE(page.isNull());
    d.model->setDestination(Destination::review); // the same destination again
    settle();
    EXPECT_EQ(view.page(), page.data());
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

TEST(Sidebar, HeartbeatsLeaveItUnpainted) {
    Dashboard d;
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.resize(1040, 780);
    view.show();
    ASSERT_TRUE(waitUntil(
        [&] { return d.model->published().backupStatus().text.starts_with("Protected"); }));
    settle();
    PaintCounter list(view.sidebar()->viewport());
    PaintCounter inset(view.statusInset());
    for (int beat = 0; beat < 3; ++beat) {
        d.clock.advance(1);
        await(d.model->heartbeat().beat());
        settle();
    }
    EXPECT_EQ(list.paints, 0);
    EXPECT_EQ(inset.paints, 0);

    // A new destination is shown.
    d.model->setDestination(Destination::week);
    ASSERT_TRUE(waitUntil([&] { return list.paints > 0; }));
}

// The sidebar row of `title`, as assistive technology reaches it.
QAccessibleInterface* sidebarRow(DashboardView& view, const QString& title) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.sidebar());
    for (int i = 0; list && i < list->childCount(); ++i) {
        if (list->child(i)->text(QAccessible::Name) == title) {
            return list->child(i);
        }
    }
    return nullptr;
}

TEST(Sidebar, IsReadBeforeThePage) {
    Dashboard d;
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.show();
    settle();
    auto* splitter = view.findChild<QSplitter*>();
    ASSERT_TRUE(splitter);
    const std::vector<QObject*> read = testing::accessibleChildObjects(splitter);
    ASSERT_GE(read.size(), 2u);
    auto* first = qobject_cast<QWidget*>(read[0]);
    auto* second = qobject_cast<QWidget*>(read[1]);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isAncestorOf(view.sidebar()));
    EXPECT_TRUE(second->isAncestorOf(view.page()));
}

TEST(Sidebar, SwitchesPagesThroughAssistiveTechnology) {
    Dashboard d;
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.show();
    settle();
    QAccessibleInterface* week = sidebarRow(view, QStringLiteral("Week"));
    ASSERT_TRUE(week && week->actionInterface());
    week->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(d.model->published().destination(), std::optional<Destination>(Destination::week));
    settle();
    EXPECT_EQ(view.pageDestination(), Destination::week);
    EXPECT_TRUE(sidebarRow(view, QStringLiteral("Week"))->state().selected);

    // Unselecting the chosen row (Ctrl and a click) does not leave the page
    // without its row.
    QListWidget& list = *view.sidebar();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list.visualItemRect(list.item(1)).center());
    settle();
    EXPECT_EQ(view.pageDestination(), Destination::week);
    EXPECT_TRUE(view.sidebar()->item(1)->isSelected());
}

TEST(DataSafetyPage, GoesWithItsReplaceQuestionWhenThePageIsSwitched) {
    Dashboard d;
    testing::TemporaryDirectory folder;
    const auto existing = folder.path() / "Kestrelane Backup.json";
    { std::ofstream(existing) << "kept"; }
    DialogFilePicker panels;
    ViewContext context{panels};
    testing::LoopedWindow window(*d.model, context, {std::chrono::milliseconds(300'000)});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    // The recovery's backup comes after its task list.
    ASSERT_TRUE(waitUntil(
        [&] { return d.model->published().backupStatus().text != "Preparing backup\u2026"; }));
    d.model->setDestination(Destination::dataSafety);
    settle();
    auto* page = qobject_cast<DataSafetyView*>(window.dashboard()->page());
    ASSERT_TRUE(page);
    const std::string statusBefore = d.model->published().backupStatus().text;

    page->exportButton()->click();
    const QPointer<QFileDialog> dialog = page->findChild<QFileDialog*>();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(QString::fromStdString(folder.path().string()));
    dialog->selectFile(QString::fromStdString(existing.string()));
    // Accepting returns at once with the replace question open (a question
    // that waited in an event loop of its own would be answered here).
    const bool waited =
        testing::ranAnEventLoop([&dialog] { static_cast<QDialog*>(dialog.data())->accept(); });
    EXPECT_FALSE(waited);
    settle();
    QPointer<QMessageBox> question;
    for (QMessageBox* box : page->findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            question = box;
        }
    }
    ASSERT_TRUE(question);

    // A screen reader switches the page while the question is open.
    QAccessibleInterface* today = sidebarRow(*window.dashboard(), QStringLiteral("Today"));
    ASSERT_TRUE(today && today->actionInterface());
    today->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    settle();
    EXPECT_EQ(window.dashboard()->pageDestination(), Destination::today);
    EXPECT_FALSE(question);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(readFile(existing), "kept");
    EXPECT_EQ(d.model->published().backupStatus().text, statusBefore);
}

TEST(MainWindow, ItsSheetAndAlertGoWithItWithoutActing) {
    Dashboard d;
    d.model->setQuickTitle("Write report");
    await(d.model->tasks().addTask());
    const auto revision = d.model->published().taskSnapshot().revision;
    {
        testing::LoopedWindow window(*d.model, d.context, {std::chrono::milliseconds(300'000)});
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        d.model->setSelectedTask(d.model->derived().tasks()[0]);
        testing::published(*d.model).setEditorError("Enter a task title.");
        settle();
        ASSERT_TRUE(window.dashboard()->editorSheet()->dialog());
        ASSERT_TRUE(window.dashboard()->alert()->box());
    }
    settle();
    // Nothing was saved or dismissed: both are shown again with the window.
    EXPECT_TRUE(d.model->published().selectedTask());
    EXPECT_EQ(d.model->published().editorError(),
              std::optional<std::string>("Enter a task title."));
    EXPECT_EQ(d.model->published().taskSnapshot().revision, revision);
}

TEST(Alert, ShowsTheEditorErrorAndOkClearsIt) {
    // The message the model holds at start when the data file did not open.
    Dashboard d;
    { std::ofstream(d.stateFile()) << "{ not json"; }
    auto model = d.compose();
    ASSERT_TRUE(waitUntil([&] { return model->published().editorError().has_value(); }));
    EXPECT_EQ(
        model->published().editorError()->rfind("Your Kestrelane data could not be opened.", 0),
        0u);
    testing::LoopedWindow window(*model, d.context, {std::chrono::milliseconds(300'000)});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    // The recovery's failed backup replaces the message, after the task list.
    ASSERT_TRUE(waitUntil(
        [&] { return model->published().backupStatus().text == "Backup needs attention"; }));
    settle();
    ErrorAlert& alert = *window.dashboard()->alert();
    ASSERT_TRUE(alert.box());
    EXPECT_EQ(alert.box()->windowTitle(), QStringLiteral("Wrenmoor"));
    EXPECT_EQ(alert.box()->text(), qtext(*model->published().editorError()));
    EXPECT_EQ(alert.box()->textFormat(), Qt::PlainText);
    ASSERT_EQ(alert.box()->buttons().size(), 1);
    EXPECT_EQ(alert.box()->buttons().front()->text(), QStringLiteral("OK"));
    // Something went wrong: the warning sign, not the app's icon.
    EXPECT_EQ(alert.box()->icon(), QMessageBox::Warning);

    // A second failure replaces the message.
    testing::published(*model).setEditorError("Enter a task title.");
    settle();
    EXPECT_EQ(alert.box()->text(), QStringLiteral("Enter a task title."));

    alert.box()->buttons().front()->click();
    settle();
    EXPECT_FALSE(model->published().editorError());
    EXPECT_FALSE(alert.box());

    // The next failure shows it again; Escape dismisses it the same way.
    testing::published(*model).setEditorError("That domain is already in this group.");
    settle();
    ASSERT_TRUE(alert.box());
    QTest::keyClick(alert.box(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->published().editorError());

    // Cleared by the model, the alert closes.
    testing::published(*model).setEditorError(
        "Strict sessions cannot be ended before their timer expires.");
    settle();
    ASSERT_TRUE(alert.box());
    model->dismissError();
    settle();
    EXPECT_FALSE(alert.box());
}

TEST(EditorSheet, OpensForTheSelectedTaskAndClearsItWhenClosed) {
    Dashboard d;
    d.model->setQuickTitle("Write report");
    await(d.model->tasks().addTask());
    d.model->setQuickTitle("Call the bank");
    await(d.model->tasks().addTask());
    ASSERT_EQ(d.model->derived().tasks().size(), 2u);
    testing::LoopedWindow window(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    settle();
    EditorSheet& sheet = *window.dashboard()->editorSheet();
    EXPECT_FALSE(sheet.dialog());

    d.model->setSelectedTask(d.model->derived().tasks()[0]);
    settle();
    ASSERT_TRUE(sheet.dialog());
    EXPECT_TRUE(sheet.dialog()->isVisible());
    EXPECT_EQ(sheet.dialog()->windowModality(), Qt::WindowModal);
    // A dialog named as its heading reads, for assistive technology.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet.dialog())->text(QAccessible::Name),
              QStringLiteral("Task details"));
    QPointer<QWidget> first = sheet.content();

    // The same task again keeps the editor; another task replaces it.
    d.model->setSelectedTask(d.model->derived().tasks()[0]);
    settle();
    EXPECT_EQ(sheet.content(), first.data());
    d.model->setSelectedTask(d.model->derived().tasks()[1]);
    settle();
    EXPECT_NE(sheet.content(), first.data());

    // Closing the sheet by the window system clears the selection.
    sheet.dialog()->reject();
    settle();
    EXPECT_FALSE(d.model->published().selectedTask());
    EXPECT_FALSE(sheet.dialog());

    // Saving through the editor: the model saves and clears the selection,
    // which closes the sheet.
    d.model->setSelectedTask(d.model->derived().tasks()[0]);
    settle();
    ASSERT_TRUE(sheet.dialog());
    auto buttons = sheet.content()->findChildren<QPushButton*>();
    auto save = std::find_if(buttons.begin(), buttons.end(),
                             [](QPushButton* b) { return b->text() == QStringLiteral("Save"); });
    ASSERT_NE(save, buttons.end());
    const auto revision = d.model->published().taskSnapshot().revision;
    (*save)->click();
    ASSERT_TRUE(waitUntil([&] { return d.model->published().taskSnapshot().revision > revision; }));
    settle();
    EXPECT_FALSE(d.model->published().selectedTask());
    EXPECT_FALSE(sheet.dialog());
}

TEST(MainWindow, IsTitledAndSizedAndRefusesToShrink) {
    Dashboard d;
    testing::LoopedWindow window(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrelane"));
    window.resize(1040, 780);
    EXPECT_EQ(window.size(), QSize(1040, 780));
    // No smaller than 860 x 520, or than the screen allows where it is
    // smaller (the offscreen platform's is 800 x 600).
    window.resize(700, 500);
    const QSize room = QGuiApplication::primaryScreen()
                           ->availableGeometry()
                           .marginsRemoved(MainWindow::decorationAllowance)
                           .size();
    EXPECT_EQ(window.size(), QSize(860, 520).boundedTo(room).expandedTo(QSize(700, 500)));
    EXPECT_EQ(window.QWidget::minimumSize(), QSize(860, 520).boundedTo(room));
}

} // namespace
} // namespace kestrelane
