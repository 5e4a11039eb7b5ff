/*
 * Opens and closes the main window over one model and ends the app. When a tray exists, the tray
 * is made at construction and its menu actions open the window and quit. Each window that opens
 * starts a heartbeat loop, and the window's destruction cancels that loop. Without a tray, closing
 * the window quits the app.
 */
#include "ui/shell/AppShell.h"

#include "app/AppModel.h"
#include "app/HeartbeatLoop.h"
#include "ui/shell/TrayIcon.h"

namespace kestrelane {

AppShell::AppShell(AppModel& model, ViewContext& context, ShellOptions options, QObject* parent)
    : QObject(parent), model_(model), context_(context), options_(std::move(options)) {
    if (options_.trayAvailable) {
        tray_ = new TrayIcon(
            model_, MenuBarContent::Actions{[this] { openWindow(); }, [this] { quit(); }}, this);
        tray_->show();
    }
}

AppShell::~AppShell() {
    closeWindow();
}

void AppShell::closeWindow() {
    if (window_) {
        // Only connections to this shell are cut, so the destroyed signal still cancels the loop
        // but windowClosed does not run: closing from the destructor or end() never calls quit.
        window_->disconnect(this);
        delete window_;
    }
}

void AppShell::openWindow() {
    if (window_) {
        window_->bringToFront();
        return;
    }
    window_ = new MainWindow(model_, context_, options_.placementFile);
    loop_ = startHeartbeatLoop(model_, options_.loop);
    connect(window_, &QObject::destroyed, loop_, &HeartbeatLoop::cancel);
    connect(window_, &QObject::destroyed, this, &AppShell::windowClosed);
    emit windowCreated(window_);
    window_->bringToFront();
}

void AppShell::quit() {
    if (options_.quit) {
        options_.quit();
    }
}

bool AppShell::end(std::chrono::milliseconds limit) {
    // A last heartbeat that would wait for another program's lock gives up
    // at once: the program is going.
    model_.stopWaitingForDataFile();
    closeWindow();
    return HeartbeatLoop::finishAll(model_, limit);
}

void AppShell::windowClosed() {
    if (!options_.trayAvailable) {
        quit();
    }
}

} // namespace kestrelane
