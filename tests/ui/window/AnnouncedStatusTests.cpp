// What assistive technology is told as statuses change: run where it listens
// (run-with-accessibility-bus: Xvfb, the accessibility bus, the xcb platform's
// bridge, which Qt's accessibility events need), as its own ctest entry. The
// bus itself is heard by screen_reader_path.py.

#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/HeartbeatLoop.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/dashboard/StatusInset.h"
#include "ui/planner/ReviewView.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/StatusAnnouncer.h"
#include "ui/window/DashboardView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

namespace kestrelane {
namespace {

using testing::await;
using testing::settle;
using testing::waitUntil;

class AnnouncedStatus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!waitUntil([] { return QAccessible::isActive(); })) {
            GTEST_SKIP() << "assistive technology is not listening (run-with-accessibility-bus)";
        }
    }
};

// A model over a state file of its own, for a window's content.
struct Dashboard : testing::ViewFixture {
    Dashboard() {
        writeState(PersistedState::initial());
        model = compose();
    }
    // The window's loop ends before the model goes.
    ~Dashboard() { HeartbeatLoop::finishAll(*model, std::chrono::seconds(10)); }
    std::unique_ptr<AppModel> model;
};

// A status is told once per change, as a notification named by it; not the
// one a page opens with, not again while it stays, not while the focus is on
// the status itself (its own change is spoken there).
TEST_F(AnnouncedStatus, TellsEachChangeOnceWhereTheFocusIsNot) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* status = new Label(QStringLiteral("Ready"), TextStyle::caption);
    auto* elsewhere = new QToolButton;
    layout->addWidget(status);
    layout->addWidget(elsewhere);
    auto* announcer = new StatusAnnouncer(status);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->role(), QAccessible::Notification);

    testing::AccessibilityEvents events;
    for (const char* text : {"Ready", "Ready", "Blocking active", "Blocking active", "",
                             "Protection needs attention", "Protection needs attention"}) {
        announcer->follow(QString::fromUtf8(text));
    }
    EXPECT_EQ(events.told(), (QStringList{QStringLiteral("Blocking active"),
                                          QStringLiteral("Protection needs attention")}));
    // Never hidden: a screen reader would speak that too.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(announcer)->state().invisible);
    // Nothing but its own changes tells of it: showing and hiding its
    // status is not.
    events.clear();
    status->hide();
    status->show();
    EXPECT_TRUE(events.told().isEmpty());

    events.clear();
    status->setFocus();
    announcer->follow(QStringLiteral("Ready"));
    EXPECT_TRUE(events.told().isEmpty());
    elsewhere->setFocus();
    announcer->follow(QStringLiteral("Blocking active"));
    EXPECT_EQ(events.told(), QStringList{QStringLiteral("Blocking active")});
}

// Each change of the status line that a sighted user would notice is told
// once, as a notification a screen reader speaks; the heartbeats between
// them tell nothing.
TEST_F(AnnouncedStatus, EachChangeOfTheWindowsStatusLineIsToldOnce) {
    Dashboard d;
    await(d.model->heartbeat().recover());
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.resize(1040, 780);
    view.show();
    settle();
    ASSERT_EQ(view.statusInset()->caption()->text(), QStringLiteral("Ready"));
    testing::AccessibilityEvents events;
    const auto beat = [&] {
        await(d.model->heartbeat().beat());
        settle();
    };

    await(d.model->blocking().startSession());
    settle();
    beat();
    beat();
    SessionEngineState sessions = d.model->published().blockingSessions();
    sessions.protectionWork = ProtectionWork::awaitingOtherProgram;
    testing::published(*d.model).setBlockingSessions(sessions);
    settle();
    sessions.protectionWork = ProtectionWork::none;
    testing::published(*d.model).setBlockingSessions(sessions);
    settle();
    testing::published(*d.model).setProtectionError(std::string("The block is gone."));
    settle();
    testing::published(*d.model).setProtectionError(std::nullopt);
    settle();
    await(d.model->blocking().endFlexible());
    settle();
    beat();
    std::filesystem::remove(d.stateFile());
    beat();
    beat();
    EXPECT_EQ(events.told(),
              (QStringList{
                  QStringLiteral("Applying protection\u2026"), QStringLiteral("Blocking active"),
                  QStringLiteral("Waiting for protection\u2026"), QStringLiteral("Blocking active"),
                  QStringLiteral("Protection needs attention"), QStringLiteral("Blocking active"),
                  QStringLiteral("Ready"), QStringLiteral("Data file missing")}));
}

// "Reapply protection" goes once the block is written back: the focus moves
// once, onto the status line that takes its place, which a screen reader
// reads from there (the announcer says nothing over it).
TEST_F(AnnouncedStatus, AReapplyThatSucceedsLeavesTheFocusOnTheStatusLine) {
    Dashboard d;
    await(d.model->heartbeat().recover());
    testing::LoopedDashboard view(*d.model, d.context, {std::chrono::milliseconds(300'000)});
    view.resize(1040, 780);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    await(d.model->blocking().startSession());
    testing::published(*d.model).setProtectionError(std::string("The block is gone."));
    settle();
    StatusInset& inset = *view.statusInset();
    ASSERT_TRUE(inset.reapplyButton()->isVisible());
    inset.reapplyButton()->setFocus(Qt::TabFocusReason);
    settle();

    testing::AccessibilityEvents events;
    QTest::keyClick(inset.reapplyButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !d.model->published().protectionError(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), inset.caption());
    EXPECT_EQ(events.focused().size(), 1) << events.focused().join(" | ").toStdString();
    EXPECT_TRUE(events.told().isEmpty()) << events.told().join(" | ").toStdString();
    EXPECT_EQ(inset.caption()->text(), QStringLiteral("Blocking active"));
    await(d.model->blocking().endFlexible());
}

// The Data Safety page tells its new status ("Backed up today at …",
// "Exported · …", "Restored · …") once, wherever the focus is.
TEST_F(AnnouncedStatus, TheDataSafetyPageTellsABackupAnExportAndARestore) {
    testing::RecoveredFixture fixture;
    DataSafetyView page(*fixture.model, fixture.context);
    page.show();
    settle();
    testing::AccessibilityEvents events;
    page.backUpNowButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->published().backupStatus().text.starts_with("Backed up today at ");
    }));
    settle();
    await(fixture.model->heartbeat().beat());
    settle();
    const std::filesystem::path target = fixture.folder / "Elsewhere" / "Kestrelane Backup.json";
    fixture.filePicker.answers = {target};
    page.exportButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return fixture.model->published().backupStatus().lastTransfer.has_value(); }));
    settle();
    await(fixture.model->backups().restoreBackup(target));
    settle();
    const QStringList told = events.told();
    ASSERT_EQ(told.size(), 3) << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Backed up today at ")));
    EXPECT_EQ(told[1], QStringLiteral("Exported \u00b7 Kestrelane Backup.json"));
    EXPECT_EQ(told[2], QStringLiteral("Restored \u00b7 Kestrelane Backup.json"));
}

// "Generate" that finds nothing says so where the button stays.
TEST_F(AnnouncedStatus, AGenerationThatFindsNothingIsTold) {
    testing::RecoveredFixture fixture;
    ReviewView page(*fixture.model);
    page.show();
    settle();
    testing::AccessibilityEvents events;
    await(fixture.model->tasks().generateRecommendations());
    settle();
    EXPECT_EQ(events.told(),
              QStringList{QStringLiteral("Nothing needs to move: no day of this week is over "
                                         "capacity, and no task keeps being skipped.")});
}

} // namespace
} // namespace kestrelane
