#include "UiTesting.h"
#include "shell/AppShell.h"
#include "shell/SingleInstance.h"
#include "shell/TrayIcon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLocalServer>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrelane {
namespace {

using testing::await;
using testing::settle;
using testing::waitUntil;

struct Shell : testing::ViewFixture {
    Shell() {
        writeState(PersistedState::initial());
        model = compose();
    }
    ~Shell() {
        shell.reset();
        HeartbeatLoop::finishAll(*model, std::chrono::seconds(10));
    }
    AppShell& make(bool trayAvailable) {
        shell = std::make_unique<AppShell>(
            *model, context,
            ShellOptions{.trayAvailable = trayAvailable,
                         .quit = [this] { ++quits; },
                         .loop = {std::chrono::milliseconds(300'000), TimerSleeper::factory()}});
        return *shell;
    }
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppShell> shell;
    int quits = 0;
};

QAction* action(QMenu& menu, const QString& text) {
    for (QAction* candidate : menu.actions()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

TEST(TrayIcon, FollowsTheModel) {
    Shell s;
    await(s.model->recover());
    TrayIcon tray(*s.model, MenuBarContent::Actions{[] {}, [] {}});
    EXPECT_EQ(tray.shown(), (TrayLabel{"shield", ""}));
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Kestrelane"));

    // A running session: "shield.fill" and its countdown.
    await(s.model->start());
    settle();
    EXPECT_EQ(tray.shown(), (TrayLabel{"shield.fill", "25:00"}));
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("25:00"));
    s.clock.advance(61);
    await(s.model->heartbeat());
    settle();
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("23:59"));

    // An active task wins over the session: its focused time.
    s.model->setQuickTitle("Write report");
    await(s.model->addTask());
    await(s.model->startTask(s.model->tasks()[0]));
    s.clock.advance(75);
    await(s.model->heartbeat());
    settle();
    EXPECT_EQ(tray.shown().text, "01:15");
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("01:15"));
    await(s.model->pauseActiveTask());
    await(s.model->endFlexible());
    settle();
    EXPECT_EQ(tray.shown().symbol, "shield");
}

TEST(AppShell, ClosingTheWindowLeavesTheTrayAndReopeningBuildsItAnew) {
    Shell s;
    AppShell& shell = s.make(/*trayAvailable=*/true);
    ASSERT_TRUE(shell.tray());
    QAction* open = action(*shell.tray()->menu(), QStringLiteral("Open Kestrelane"));
    QAction* quit = action(*shell.tray()->menu(), QStringLiteral("Quit"));
    ASSERT_TRUE(open && quit);

    shell.openWindow();
    QPointer<MainWindow> first = shell.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    shell.openWindow(); // an open window is only brought forward
    EXPECT_EQ(shell.window(), first.data());

    first->close();
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); })); // destroyed, not hidden
    EXPECT_EQ(s.quits, 0);
    EXPECT_FALSE(shell.window());

    open->trigger();
    ASSERT_TRUE(shell.window());
    EXPECT_TRUE(shell.window()->isVisible());
    quit->trigger();
    EXPECT_EQ(s.quits, 1);
}

TEST(AppShell, WithoutATrayClosingTheWindowEndsTheApp) {
    Shell s;
    AppShell& shell = s.make(/*trayAvailable=*/false);
    EXPECT_FALSE(shell.tray());
    shell.openWindow();
    QPointer<MainWindow> window = shell.window();
    window->close();
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_EQ(s.quits, 1);
}

TEST(SingleInstance, ASecondStartRaisesTheFirst) {
    testing::TemporaryDirectory folder;
    const QString name = QString::fromStdString((folder.path() / "kestrelane.socket").string());
    Shell s;
    AppShell& shell = s.make(/*trayAvailable=*/true);

    SingleInstance first(name);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QObject::connect(&first, &SingleInstance::showRequested, &shell, &AppShell::openWindow);

    // The second start's own wait needs the first to answer meanwhile, as a
    // separate process would: run the second claim on another thread.
    std::atomic<int> outcome{-1};
    std::thread second([&] {
        SingleInstance later(name);
        outcome = static_cast<int>(later.claim());
    });
    ASSERT_TRUE(waitUntil([&] { return outcome.load() >= 0; }));
    second.join();
    EXPECT_EQ(outcome.load(), static_cast<int>(SingleInstance::Claim::alreadyRunning));
    ASSERT_TRUE(waitUntil([&] { return shell.window() != nullptr; }));
    EXPECT_TRUE(shell.window()->isVisible());

    // A minimised window comes back to the front.
    shell.window()->showMinimized();
    outcome = -1;
    std::thread third([&] { outcome = static_cast<int>(SingleInstance(name).claim()); });
    ASSERT_TRUE(waitUntil([&] { return outcome.load() >= 0; }));
    third.join();
    ASSERT_TRUE(waitUntil([&] { return !shell.window()->isMinimized(); }));
}

TEST(SingleInstance, ASocketLeftByACrashDoesNotStopTheNextStart) {
    testing::TemporaryDirectory folder;
    const std::string path = (folder.path() / "kestrelane.socket").string();
    // A crashed app leaves its socket file behind, with nobody listening.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(std::filesystem::exists(path));

    SingleInstance next(QString::fromStdString(path));
    EXPECT_EQ(next.claim(), SingleInstance::Claim::first);
}

TEST(SingleInstance, NamesItsSocketPerUserInTheRuntimeFolder) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(SingleInstance::defaultServerName(), QStringLiteral("/run/user/4242/kestrelane-") +
                                                       QString::number(getuid()) +
                                                       QStringLiteral(".socket"));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(SingleInstance::defaultServerName().endsWith(
        QStringLiteral("/kestrelane-") + QString::number(getuid()) + QStringLiteral(".socket")));
    if (!saved.isNull()) {
        qputenv("XDG_RUNTIME_DIR", saved);
    }
}

} // namespace
} // namespace kestrelane
