#include "app/AppModel.h"
#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "tests/testing/LockHolder.h"
#include "tests/testing/OddFiles.h"
#include "tests/testing/TemporaryDirectory.h"
#include "tests/ui/UiTesting.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SingleInstance.h"
#include "ui/shell/TerminationSignals.h"
#include "ui/shell/TrayIcon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLocalServer>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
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
    await(s.model->heartbeat().recover());
    TrayIcon tray(*s.model, MenuBarContent::Actions{[] {}, [] {}});
    EXPECT_EQ(tray.shown(), (TrayLabel{false, ""}));
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Kestrelane"));

    // A running session: "shield.fill" and its countdown.
    const QString blocking = QStringLiteral(" remaining \u00b7 Blocking active");
    await(s.model->blocking().startSession());
    settle();
    EXPECT_TRUE(tray.shown().protectionActive);
    EXPECT_EQ(tray.shown().text, "25:00");
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Kestrelane\n25:00") + blocking);
    s.clock.advance(61);
    await(s.model->heartbeat().beat());
    settle();
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Kestrelane\n23:59") + blocking);

    // An active task wins over the session: its focused time.
    s.model->setQuickTitle("Write report");
    await(s.model->tasks().addTask());
    await(s.model->tasks().startTask(s.model->derived().tasks()[0]));
    s.clock.advance(75);
    await(s.model->heartbeat().beat());
    settle();
    EXPECT_EQ(tray.shown().text, "01:15");
    EXPECT_EQ(tray.icon()->toolTip(),
              QStringLiteral("Kestrelane\nWrite report: 01:15 focused\n22:44") + blocking);
    await(s.model->tasks().pauseRunningTask());
    await(s.model->blocking().endFlexible());
    settle();
    EXPECT_EQ(tray.shown().symbol(), "shield");
}

// With the main window closed no heartbeat moves the model's clock; the tray
// still shows the time as it is, in its menu when it opens and in its
// tooltip while a session runs.
TEST(TrayIcon, ShowsTheTrueTimeWhileTheWindowIsClosed) {
    Shell s;
    await(s.model->heartbeat().recover());
    TrayIcon tray(*s.model, MenuBarContent::Actions{[] {}, [] {}});
    EXPECT_FALSE(tray.clockTimer()->isActive());
    await(s.model->blocking().startSession());
    settle();
    EXPECT_TRUE(tray.clockTimer()->isActive());
    const QString blocking = QStringLiteral(" remaining \u00b7 Blocking active");
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Kestrelane\n25:00") + blocking);

    s.clock.advance(61);
    emit tray.menu()->aboutToShow();
    EXPECT_NE(action(*tray.menu(), QStringLiteral("23:59 remaining")), nullptr);
    EXPECT_TRUE(waitUntil(
        [&] { return tray.icon()->toolTip() == QStringLiteral("Kestrelane\n23:59") + blocking; }));
    EXPECT_EQ(s.model->published().now(), testing::AppFixture::start());

    await(s.model->blocking().endFlexible());
    settle();
    EXPECT_FALSE(tray.clockTimer()->isActive());
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Kestrelane"));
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
    // The window's loop recovers, then sleeps until its first heartbeat.
    QPointer<HeartbeatLoop> firstLoop = shell.loop();
    ASSERT_TRUE(firstLoop);
    bool recovered = false;
    QObject::connect(firstLoop, &HeartbeatLoop::recoveryFinished, [&] { recovered = true; });
    ASSERT_TRUE(waitUntil([&] { return recovered; }));
    shell.openWindow(); // an open window is only brought forward
    EXPECT_EQ(shell.window(), first.data());
    EXPECT_EQ(shell.loop(), firstLoop.data());

    first->close();
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); })); // destroyed, not hidden
    EXPECT_EQ(s.quits, 0);
    EXPECT_FALSE(shell.window());
    // Its loop ends with it, after one last heartbeat, and cleans up.
    ASSERT_TRUE(waitUntil([&] { return firstLoop.isNull(); }));

    open->trigger();
    ASSERT_TRUE(shell.window());
    EXPECT_TRUE(shell.window()->isVisible());
    EXPECT_TRUE(shell.loop()); // a new window, a new loop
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

// SIGTERM while the app waits at start for a data file that another program
// keeps locked: the end the program runs after its event loop stops every
// wait for the lock at once, however long the bound, so the window's loop
// finishes instead of running into the time limit; the file is as it was.
TEST(AppShell, EndingWhileWaitingForTheDataFileAtStartIsPrompt) {
    testing::ViewFixture fixture;
    fixture.writeState(PersistedState::initial());
    const std::string bytes = testing::readTextFile(fixture.stateFile());
    testing::LockHolder holder(fixture.stateFile().string() + ".lock");
    AppEnvironment environment = fixture.environment();
    environment.dataFileWait = std::chrono::hours(24);
    const auto model = AppModel::compose(std::move(environment));
    AppShell shell(
        *model, fixture.context,
        ShellOptions{.trayAvailable = true,
                     .quit = [] {},
                     .loop = {std::chrono::milliseconds(1000), TimerSleeper::factory()}});
    shell.openWindow();
    ASSERT_TRUE(waitUntil([&] { return model->published().waitingForDataFile(); }));

    EXPECT_TRUE(shell.end(std::chrono::seconds(30)));
    EXPECT_FALSE(shell.window());
    EXPECT_EQ(testing::readTextFile(fixture.stateFile()), bytes);
}

// A signal reaches the event loop, which ends the app in order; while the
// GUI thread is busy and its loop does not turn, the watchdog ends the
// process after the grace, by the signal.
TEST(TerminationSignals, ASignalIsHonouredAlsoWhileTheEventLoopIsBusy) {
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    {
        // The loop turns: it takes the signal up, and the watchdog, told
        // so, stands down.
        int quits = 0;
        bool unanswered = false;
        TerminationSignals terminations([&] { ++quits; }, std::chrono::seconds(60),
                                        [&](int) { unanswered = true; });
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
        EXPECT_FALSE(unanswered);
    }
    {
        // Busy: nothing turns the loop until the watchdog gave up on it.
        std::promise<int> ended;
        std::future<int> endedBy = ended.get_future();
        int quits = 0;
        TerminationSignals terminations([&] { ++quits; }, std::chrono::milliseconds(50),
                                        [&](int signal) { ended.set_value(signal); });
        ASSERT_EQ(std::raise(SIGHUP), 0);
        ASSERT_EQ(endedBy.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(endedBy.get(), SIGHUP);
        EXPECT_EQ(quits, 0);
        settle();
        EXPECT_EQ(quits, 1);
    }
    // The handlers before it are back.
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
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
    EXPECT_EQ(
        SingleInstance::locate(QStringLiteral("/run/user/4242"), QStringLiteral("/tmp")).serverName,
        QStringLiteral("/run/user/4242/kestrelane-") + QString::number(getuid()) +
            QStringLiteral(".socket"));
}

TEST(SingleInstance, WithoutARuntimeFolderItUsesAPrivateFolderOfItsOwn) {
    testing::TemporaryDirectory temporary;
    const QString tmp = QString::fromStdString(temporary.path().string());
    const QString folder = tmp + QStringLiteral("/kestrelane-") + QString::number(getuid());
    {
        const testing::ScopedUmask umask(022);
        const auto location = SingleInstance::locate(QString(), tmp);
        EXPECT_EQ(location.serverName, folder + QStringLiteral("/kestrelane.socket"));
        EXPECT_TRUE(location.problem.isEmpty()) << location.problem.toStdString();
    }
    EXPECT_EQ(testing::permissions(folder.toStdString()), 0700u);

    // Found again as it was made; the socket and its lock live inside.
    const auto again = SingleInstance::locate(QStringLiteral("relative/runtime"), tmp);
    EXPECT_EQ(again.serverName, folder + QStringLiteral("/kestrelane.socket"));
    SingleInstance first(again.serverName);
    EXPECT_EQ(first.claim(), SingleInstance::Claim::first);
    EXPECT_TRUE(std::filesystem::exists(folder.toStdString() + "/kestrelane.socket"));
}

// In a shared temporary folder anyone can make the folder first: one that is
// not the user's own, closed to everyone else, is refused, and the app starts
// without the one-app check rather than not at all.
TEST(SingleInstance, AFolderThatIsNotPrivatelyTheUsersIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> plant;
        const char* problem;
        bool needsRoot = false;
    };
    const std::vector<Case> cases{
        {"open to others",
         [](const auto& folder) {
             std::filesystem::create_directory(folder);
             ::chmod(folder.c_str(), 0777);
         },
         "is open to other accounts"},
        {"a link to a private folder",
         [](const auto& folder) {
             std::filesystem::create_directory(folder.string() + "-real");
             ::chmod((folder.string() + "-real").c_str(), 0700);
             std::filesystem::create_directory_symlink(folder.string() + "-real", folder);
         },
         "is not a folder"},
        {"a file", [](const auto& folder) { testing::writeTextFile(folder, "x"); },
         "is not a folder"},
        {"another account's",
         [](const auto& folder) {
             std::filesystem::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
         },
         "belongs to another account", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            continue; // only root can give a folder away
        }
        testing::TemporaryDirectory temporary;
        const QString tmp = QString::fromStdString(temporary.path().string());
        const std::filesystem::path folder =
            temporary.path() / ("kestrelane-" + std::to_string(getuid()));
        c.plant(folder);

        const auto location = SingleInstance::locate(QString(), tmp);

        EXPECT_TRUE(location.serverName.isEmpty());
        EXPECT_EQ(location.problem.toStdString(),
                  "The folder \"" + folder.string() + "\" for Kestrelane's one-app check " +
                      c.problem +
                      ". Kestrelane starts without the check, so a second start opens a "
                      "second app.");
        SingleInstance alone(location.serverName);
        EXPECT_EQ(alone.claim(), SingleInstance::Claim::unavailable);
    }
}

} // namespace
} // namespace kestrelane
