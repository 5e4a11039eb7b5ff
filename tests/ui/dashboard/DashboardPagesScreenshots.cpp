// Pictures of the blocking, devices and data-safety pages and the tray menu,
// for a person to look at: each checked to be drawn (at its size, not one
// flat colour) and written when KESTRELANE_SCREENSHOTS names a folder.

#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/dashboard/MenuBarContent.h"
#include "ui/dashboard/PairedDevicesView.h"
#include "ui/shell/TrayIcon.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Tone.h"
#include "ui/window/DashboardView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <functional>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::await;
using testing::RecoveredFixture;
using testing::settle;

class DashboardPagesScreenshots : public testing::ScreenshotTest {
protected:
    // The window on `destination` after `prepare`, at both window sizes and
    // in both appearances.
    static void shoot(const QString& name, Destination destination,
                      const std::function<void(RecoveredFixture&)>& prepare,
                      const std::function<void(DashboardView&, RecoveredFixture&)>& after = {}) {
        for (const testing::Appearance& appearance : testing::appearances()) {
            QApplication::setPalette(appearance.palette);
            RecoveredFixture fixture;
            prepare(fixture);
            fixture.model->dismissError();
            fixture.model->setDestination(destination);
            for (const QSize size : testing::windowSizes) {
                QPointer<HeartbeatLoop> loop;
                // The window's loop finishes its step before the model goes.
                const auto finishLoop = qScopeGuard(
                    [&] { EXPECT_TRUE(testing::waitUntil([&] { return loop.isNull(); })); });
                testing::LoopedDashboard view(*fixture.model, fixture.context);
                loop = view.loop();
                view.resize(size);
                view.show();
                settle();
                if (after) {
                    after(view, fixture);
                    settle();
                }
                testing::screenshot(
                    view, name + QStringLiteral("-%1x%2-").arg(size.width()).arg(size.height()) +
                              QLatin1String(appearance.name));
            }
        }
    }
};

void nothing(RecoveredFixture&) {}

// A page with a session shows "Applying protection…" while the window's own
// recovery writes the block again: its picture waits for that to end, so
// that it is the same on every run.
void afterRecovery(DashboardView&, RecoveredFixture& f) {
    await(f.model->heartbeat().recover());
}

TEST_F(DashboardPagesScreenshots, Blocking) {
    shoot(QStringLiteral("blocking-start"), Destination::blocking, [](RecoveredFixture& f) {
        f.model->setDurationChoice(DurationChoice::custom);
        // An internationalised domain's row: its own letters, then its stored form.
        f.model->setDomainInput("m\u00FCnchen.de");
        await(f.model->blocking().addDomain());
        f.model->setDomainInput("news.example");
    });
    shoot(
        QStringLiteral("blocking-strict"), Destination::blocking,
        [](RecoveredFixture& f) {
            f.model->setSelectedMode(SessionMode::strict);
            f.model->setDurationChoice(DurationChoice::oneHour);
            await(f.model->blocking().startSession());
        },
        afterRecovery);
    shoot(
        QStringLiteral("blocking-flexible"), Destination::blocking,
        [](RecoveredFixture& f) { await(f.model->blocking().startSession()); }, afterRecovery);
    // A domain added while a flexible session runs: blocked from the next one.
    shoot(
        QStringLiteral("blocking-flexible-added"), Destination::blocking,
        [](RecoveredFixture& f) {
            await(f.model->blocking().startSession());
            f.model->setDomainInput("m\u00FCnchen.de");
            await(f.model->blocking().addDomain());
        },
        afterRecovery);
    // A strict session whose block is gone from the hosts file, and whose
    // reapply (the window's recovery) was refused: not blocked, needing
    // attention.
    shoot(
        QStringLiteral("blocking-attention"), Destination::blocking,
        [](RecoveredFixture& f) {
            f.model->setSelectedMode(SessionMode::strict);
            await(f.model->blocking().startSession());
            f.runner->setDismissing(true);
            testing::writeTextFile(f.hostsFile, "127.0.0.1 localhost\n");
        },
        // Once the window's own recovery has ended as well.
        [](DashboardView&, RecoveredFixture& f) { await(f.model->heartbeat().recover()); });
}

TEST_F(DashboardPagesScreenshots, Devices) {
    shoot(QStringLiteral("devices"), Destination::devices, nothing);
    // The phone cards of a pairing layer, which the app does not build.
    shoot(
        QStringLiteral("devices-phones"), Destination::devices, nothing,
        [](DashboardView& view, RecoveredFixture& f) {
            const Instant now = f.model->published().now();
            view.findChild<PairedDevicesView*>()->display(testing::pageWithPhones(
                {
                    testing::phone("1", "Ada's iPhone", now.advanced(-20)),
                    testing::phone("2", "The old phone in the drawer, with a long name that wraps",
                                   now.advanced(-3 * 3600)),
                },
                now));
        });
}

TEST_F(DashboardPagesScreenshots, DataSafety) {
    shoot(QStringLiteral("data-safety"), Destination::dataSafety, nothing);
    shoot(QStringLiteral("data-safety-attention"), Destination::dataSafety, nothing,
          [](DashboardView&, RecoveredFixture& f) {
              await(f.model->heartbeat().recover());
              testing::published(*f.model).setBackupStatus(BackupStatus::failed());
          });
    shoot(QStringLiteral("data-safety-backed-up-now"), Destination::dataSafety, nothing,
          [](DashboardView&, RecoveredFixture& f) {
              await(f.model->heartbeat().recover());
              await(f.model->backups().createDailyBackup());
          });
    // An export after "Back Up Now": the day's line stays, the export's under it.
    shoot(QStringLiteral("data-safety-exported"), Destination::dataSafety, nothing,
          [](DashboardView&, RecoveredFixture& f) {
              await(f.model->heartbeat().recover());
              await(f.model->backups().createDailyBackup());
              await(f.model->backups().exportBackup(f.folder / "Kestrelane Backup.json"));
          });
    shoot(QStringLiteral("data-safety-new-day"), Destination::dataSafety, nothing,
          [](DashboardView&, RecoveredFixture& f) {
              await(f.model->heartbeat().recover());
              const DailyBackupMade yesterday{.fileName = "Kestrelane-2026-12-13.json",
                                              .day = LocalDay{2026, 12, 13}};
              testing::published(*f.model).setBackupStatus(BackupStatus::of(
                  yesterday, LocalDay{2026, 12, 14}, DateFormatter::shortTime(f.calendar)));
          });
    shoot(
        QStringLiteral("data-safety-confirm"), Destination::dataSafety,
        [](RecoveredFixture& f) {
            f.filePicker.answers = {f.folder / "backup.json", f.folder / "backup.json"};
        },
        [](DashboardView& view, RecoveredFixture&) {
            auto* page = static_cast<DataSafetyView*>(view.page());
            page->restoreButton()->click();
            settle();
            if (page->confirmation()) {
                testing::screenshot(*page->confirmation(),
                                    QStringLiteral("restore-confirmation-%1-").arg(view.width()) +
                                        (isDarkPalette(QApplication::palette())
                                             ? QStringLiteral("dark")
                                             : QStringLiteral("light")));
            }
        });
}

TEST_F(DashboardPagesScreenshots, TrayMenu) {
    for (const testing::Appearance& appearance : testing::appearances()) {
        QApplication::setPalette(appearance.palette);
        PersistedState state = PersistedState::initial();
        FocusTask task =
            testing::makeTask("Write the quarterly report", std::nullopt, AppFixture::start());
        task.status = TaskStatus::active;
        task.accumulatedFocusSeconds = 3725;
        state.tasks = {task};
        RecoveredFixture fixture(state);
        await(fixture.model->blocking().startSession());
        TrayIcon content(*fixture.model, {});
        content.menu()->popup(QPoint(0, 0));
        settle();
        testing::screenshot(*content.menu(),
                            QStringLiteral("tray-menu-") + QLatin1String(appearance.name));
        // The keyboard on a line: it is reached like a command.
        content.menu()->setActiveAction(content.menu()->actions().at(7));
        settle();
        testing::screenshot(*content.menu(),
                            QStringLiteral("tray-menu-keys-") + QLatin1String(appearance.name));
        content.menu()->hide();
        // The session ended and the task done, the menu is as it was idle:
        // nothing of them left behind.
        await(fixture.model->blocking().endFlexible());
        await(fixture.model->tasks().completeTask(fixture.model->derived().tasks().at(0)));
        content.menu()->popup(QPoint(0, 0));
        settle();
        testing::screenshot(*content.menu(),
                            QStringLiteral("tray-menu-ended-") + QLatin1String(appearance.name));
        content.menu()->hide();
    }
}

} // namespace
} // namespace kestrelane
