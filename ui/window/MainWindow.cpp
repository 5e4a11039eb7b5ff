/*
 * Builds the main window around the dashboard and sizes and places it with placeWindow, from the
 * saved placement file and the current screens. It writes its placement back when a close is
 * accepted, or from the destructor when it is destroyed while still visible. A closed window is
 * hidden, so the destructor does not write a second time.
 */
#include "ui/window/MainWindow.h"

#include "ui/window/WindowPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace kestrelane {

namespace {

// The screens windows may open on, the primary one first.
std::vector<ScreenArea> screenAreas() {
    // The primary screen leads, as placeWindow takes the front screen for a first start; without
    // one, Qt's screen order is kept.
    std::vector<ScreenArea> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        areas.push_back({primary->name(), primary->availableGeometry()});
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            areas.push_back({screen->name(), screen->availableGeometry()});
        }
    }
    return areas;
}

} // namespace

MainWindow::MainWindow(AppModel& model, ViewContext& context, std::filesystem::path placementFile,
                       QWidget* parent)
    : QMainWindow(parent), dashboard_(new DashboardView(model, context, this)),
      placementFile_(std::move(placementFile)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("dashboard"));
    setWindowTitle(QStringLiteral("Kestrelane"));
    setCentralWidget(dashboard_);

    std::optional<WindowPlacement> saved;
    // An empty path skips reading, so placeWindow falls back to the default size and lets the
    // window manager place the window.
    if (!placementFile_.empty()) {
        saved = readPlacement(placementFile_);
    }
    const WindowGeometry geometry =
        placeWindow(saved, screenAreas(), defaultSize, minimumSize, decorationAllowance);
    // The minimum may sit below the class minimum on a small screen, so it is set before resize()
    // for the size to hold.
    setMinimumSize(geometry.minimum);
    resize(geometry.size);
    if (geometry.position) {
        move(*geometry.position);
    }
    if (geometry.maximized) {
        // Maximising after resize() keeps geometry.size as the normal size to return to.
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

MainWindow::~MainWindow() {
    // Quitting from the tray or by a signal ends the app with the window
    // still open.
    if (isVisible()) {
        rememberPlacement();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The base class may leave the close refused; only an accepted close is remembered.
    if (event->isAccepted()) {
        rememberPlacement();
    }
}

void MainWindow::rememberPlacement() {
    // Without a screen there is no name to save.
    if (placementFile_.empty() || !screen()) {
        return;
    }
    const QRect frame = frameGeometry();
    const QRect content = geometry();
    // The decoration on each side is the frame less the content. Example: frame left 100 and
    // content left 108 give 8.
    const QMargins decoration(content.left() - frame.left(), content.top() - frame.top(),
                              frame.right() - content.right(), frame.bottom() - content.bottom());
    // A maximised window remembers the size it returns to.
    const QRect normal = isMaximized() ? normalGeometry() : content;
    // Adding the margins grows the normal rect into its frame. Example: content 1040 x 780 at
    // (108, 100) with margins (8, 40, 8, 8) becomes a frame of 1056 x 828 at (100, 60).
    writePlacement(placementFile_, WindowPlacement{screen()->name(), normal + decoration,
                                                   normal.size(), isMaximized()});
}

void MainWindow::bringToFront() {
    if (isMinimized()) {
        // Clears only the minimised bit and keeps maximised, if set.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    show();
    raise();
    activateWindow();
}

} // namespace kestrelane
