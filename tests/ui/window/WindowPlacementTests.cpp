#include "app/AppModel.h"
#include "core/support/Files.h"
#include "tests/testing/TemporaryDirectory.h"
#include "tests/ui/UiTesting.h"
#include "ui/window/MainWindow.h"
#include "ui/window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <fstream>
#include <sys/stat.h>

namespace kestrelane {
namespace {

using testing::settle;

constexpr QSize defaultSize = MainWindow::defaultSize;
constexpr QSize minimumSize = MainWindow::minimumSize;
constexpr QMargins allowance = MainWindow::decorationAllowance;

// A laptop's 1024 x 700 screen with a panel of 30 at the bottom, and a
// large second screen to its right.
const ScreenArea laptop{QStringLiteral("eDP-1"), QRect(0, 0, 1024, 670)};
const ScreenArea large{QStringLiteral("HDMI-1"), QRect(1024, 0, 1920, 1050)};

TEST(WindowPlacement, AFirstStartFitsTheScreenLessItsPanelsAndTitleBar) {
    struct Case {
        const char* name;
        std::vector<ScreenArea> screens;
        QSize expected;
    };
    const Case cases[] = {
        {"a large screen", {large, laptop}, defaultSize},
        {"1024 x 700 with a panel", {laptop, large}, QSize(1008, 622)},
        {"1366 x 768 with a panel",
         {{QStringLiteral("eDP-1"), QRect(0, 0, 1366, 740)}},
         QSize(1040, 692)},
        {"1024 x 600 with a panel",
         {{QStringLiteral("LVDS-1"), QRect(0, 0, 1024, 572)}},
         QSize(1008, 524)},
        // The minimum gives way to a screen smaller than it: the whole
        // window fits, its title bar included.
        {"smaller than the window's minimum",
         {{QStringLiteral("VGA-1"), QRect(0, 0, 640, 480)}},
         QSize(624, 432)},
        {"1366 x 768 at a scale of 1.5",
         {{QStringLiteral("eDP-1"), QRect(0, 0, 910, 512)}},
         QSize(894, 464)},
        {"no screen at all", {}, defaultSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowGeometry geometry =
            placeWindow(std::nullopt, c.screens, defaultSize, minimumSize, allowance);
        EXPECT_EQ(geometry.size, c.expected);
        EXPECT_EQ(geometry.minimum,
                  c.screens.empty()
                      ? minimumSize
                      : minimumSize.boundedTo(
                            c.screens.front().available.marginsRemoved(allowance).size()));
        EXPECT_LE(geometry.minimum.width(), geometry.size.width());
        EXPECT_LE(geometry.minimum.height(), geometry.size.height());
        // The window manager places a new window.
        EXPECT_FALSE(geometry.position);
        EXPECT_FALSE(geometry.maximized);
    }
    // The smallest window and its title bar fit a 1024 x 600 screen whose
    // panel takes 28.
    EXPECT_LE(minimumSize.width() + allowance.left() + allowance.right(), 1024);
    EXPECT_LE(minimumSize.height() + allowance.top() + allowance.bottom(), 600 - 28);
}

TEST(WindowPlacement, ASavedPlaceIsTakenOnlyOnAScreenThatStillShowsIt) {
    // Decorations of 1 at the sides and the bottom, 30 at the top.
    const auto saved = [](const QString& screen, QRect frame, bool maximized = false) {
        return WindowPlacement{screen, frame, frame.size() - QSize(2, 31), maximized};
    };
    struct Case {
        const char* name;
        WindowPlacement saved;
        WindowGeometry expected;
    };
    const Case cases[] = {
        {"as it was, on the second screen",
         saved(large.name, QRect(1200, 100, 1202, 831)),
         {QPoint(1200, 100), QSize(1200, 800), false}},
        {"maximised",
         saved(large.name, QRect(1200, 100, 1202, 831), true),
         {QPoint(1200, 100), QSize(1200, 800), true}},
        {"its screen unplugged",
         saved(QStringLiteral("DP-3"), QRect(3000, 100, 1202, 831)),
         {std::nullopt, QSize(1008, 622), false}},
        {"its place no longer on its screen",
         saved(laptop.name, QRect(1500, 100, 902, 631)),
         {std::nullopt, QSize(1008, 622), false}},
        {"partly past the screen's edge: moved back in",
         saved(laptop.name, QRect(600, 300, 902, 631)),
         {QPoint(122, 39), QSize(900, 600), false}},
        {"larger than the screen is now: made to fit",
         saved(laptop.name, QRect(-20, -10, 1302, 901)),
         {QPoint(0, 0), QSize(1022, 639), false}},
        {"smaller than the window can be",
         saved(laptop.name, QRect(10, 10, 302, 231)),
         {QPoint(10, 10), minimumSize, false, minimumSize}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowGeometry expected = c.expected;
        expected.minimum = minimumSize;
        EXPECT_EQ(placeWindow(c.saved, {laptop, large}, defaultSize, minimumSize, allowance),
                  expected);
    }
    // On a screen smaller than the minimum (a scale of 1.5 makes 1366 x 768
    // 910 x 512), the saved window is made to fit it whole.
    const ScreenArea scaled{QStringLiteral("eDP-1"), QRect(0, 0, 910, 512)};
    const WindowGeometry fitted = placeWindow(saved(scaled.name, QRect(0, 0, 1042, 811)), {scaled},
                                              defaultSize, minimumSize, allowance);
    EXPECT_EQ(fitted.size, QSize(908, 481));
    EXPECT_EQ(fitted.minimum, QSize(860, 481));
    EXPECT_EQ(fitted.position, QPoint(0, 0));
}

TEST(WindowPlacement, IsWrittenPrivatelyAndReadBack) {
    testing::TemporaryDirectory dir;
    const auto file = dir / "config" / "Kestrelane" / "window.json";
    const WindowPlacement placement{QStringLiteral("HDMI-1"), QRect(-40, 20, 1002, 731),
                                    QSize(1000, 700), true};
    EXPECT_FALSE(readPlacement(file));
    ASSERT_TRUE(writePlacement(file, placement));
    EXPECT_EQ(readPlacement(file), placement);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // What it did not write is not a place.
    const char* const damaged[] = {
        "",
        "not json",
        "[1, 2]",
        R"({"screen": "HDMI-1", "x": 1, "y": 2, "width": 800})",
        R"({"screen": 7, "x": 1, "y": 2, "frameWidth": 802, "frameHeight": 631, "width": 800,
            "height": 600, "maximized": false})",
        R"({"screen": "HDMI-1", "x": 1.5, "y": 2, "frameWidth": 802, "frameHeight": 631,
            "width": 800, "height": 600, "maximized": false})",
        R"({"screen": "HDMI-1", "x": 1e300, "y": 2, "frameWidth": 802, "frameHeight": 631,
            "width": 800, "height": 600, "maximized": false})",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        { std::ofstream(file) << text; }
        EXPECT_FALSE(readPlacement(file));
    }
    // A folder that cannot be made: nothing written, nothing thrown.
    { std::ofstream(dir / "plain file") << "x"; }
    EXPECT_FALSE(writePlacement(dir / "plain file" / "window.json", placement));
}

struct Window : testing::ViewFixture {
    Window() {
        writeState(PersistedState::initial());
        model = compose();
    }
    ~Window() { HeartbeatLoop::finishAll(*model, std::chrono::seconds(10)); }
    std::unique_ptr<testing::LoopedWindow> open() {
        auto window = std::make_unique<testing::LoopedWindow>(
            *model, context, LoopOptions{std::chrono::milliseconds(300'000)}, placementFile);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }
    std::filesystem::path placementFile = folder / "config" / "Kestrelane" / "window.json";
    std::unique_ptr<AppModel> model;
};

// Run with the offscreen screens of two-screens.json (its own ctest entry):
// a laptop's 1024 x 700 screen, the primary one, and a monitor to its right.
class MainWindowOnTwoScreens : public ::testing::Test {
protected:
    void SetUp() override {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() != 2 || QGuiApplication::primaryScreen()->name() != "Laptop") {
            GTEST_SKIP() << "needs QT_QPA_PLATFORM=offscreen:configfile=two-screens.json";
        }
        laptop = screens[0]->name() == "Laptop" ? screens[0] : screens[1];
        monitor = screens[0] == laptop ? screens[1] : screens[0];
    }
    QScreen* laptop = nullptr;
    QScreen* monitor = nullptr;
};

TEST_F(MainWindowOnTwoScreens, OpensWithinItsScreenAndWhereItLastClosed) {
    Window w;
    {
        // A first start: on the laptop, as large as it allows, the title
        // bar included.
        auto window = w.open();
        window->show();
        settle();
        EXPECT_EQ(window->screen(), laptop);
        EXPECT_EQ(window->size(), QSize(1008, 652));
        // Moved to the monitor and made larger, then closed.
        window->move(monitor->geometry().topLeft() + QPoint(60, 40));
        window->resize(1200, 800);
        settle();
        EXPECT_TRUE(window->close());
    }
    ASSERT_TRUE(fileExists(w.placementFile));
    {
        auto window = w.open();
        window->show();
        settle();
        EXPECT_EQ(window->screen(), monitor);
        EXPECT_EQ(window->size(), QSize(1200, 800));
        EXPECT_EQ(window->frameGeometry().topLeft(),
                  monitor->geometry().topLeft() + QPoint(60, 40));
        // Maximised when the app ends with the window open (quit from the
        // tray): remembered too, with the size it returns to.
        window->showMaximized();
        settle();
    }
    {
        auto window = w.open();
        window->show();
        settle();
        EXPECT_TRUE(window->isMaximized());
        EXPECT_EQ(window->screen(), monitor);
        window->showNormal();
        settle();
        EXPECT_EQ(window->size(), QSize(1200, 800));
        window->close();
    }

    // The monitor unplugged: the window opens as on a first start.
    WindowPlacement elsewhere = *readPlacement(w.placementFile);
    EXPECT_EQ(elsewhere.screen, monitor->name());
    elsewhere.screen = QStringLiteral("HDMI-2");
    ASSERT_TRUE(writePlacement(w.placementFile, elsewhere));
    auto window = w.open();
    window->show();
    settle();
    EXPECT_EQ(window->screen(), laptop);
    EXPECT_EQ(window->size(), QSize(1008, 652));
}

} // namespace
} // namespace kestrelane
