#pragma once

#include "app/HeartbeatLoop.h"
#include "ui/window/MainWindow.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <filesystem>
#include <functional>

namespace kestrelane {

class AppModel;
class TrayIcon;
struct ViewContext;

struct ShellOptions {
    // Whether the desktop has a system tray (QSystemTrayIcon::isSystemTrayAvailable()).
    bool trayAvailable = true;
    // Ends the app (QCoreApplication::quit in the program).
    std::function<void()> quit;
    LoopOptions loop;
    // Where the main window remembers its place between starts (none: it
    // opens where it would on a first start, and remembers nothing).
    std::filesystem::path placementFile;
};

// The app's two scenes over its one model: the main window, opened on demand
// and destroyed when closed, and the tray icon, which lives for the whole
// run. Each window gets the app's loop (startHeartbeatLoop), which starts
// with it and is cancelled when it is destroyed, not when it is hidden or
// minimised. Closing the window leaves the tray and the model running; without a
// system tray the window would be unreachable once closed, so closing it ends
// the app.
class AppShell : public QObject {
    Q_OBJECT

public:
    AppShell(AppModel& model, ViewContext& context, ShellOptions options,
             QObject* parent = nullptr);
    ~AppShell() override;

    // Opens the main window, or brings the open one to the front.
    void openWindow();
    // Closes the main window, if open (its loop ends after one last heartbeat).
    void closeWindow();
    // Asks the app to end.
    void quit();
    // The orderly end, once the event loop has stopped: every wait for the
    // data file ends at once, the main window closes, and the model's loops
    // run their last heartbeat (for at most `limit`). True when they all
    // finished in that time.
    bool end(std::chrono::milliseconds limit);

    MainWindow* window() const { return window_; }
    // The loop of the open window (it runs its last heartbeat after the
    // window closed, then deletes itself); null once it has.
    HeartbeatLoop* loop() const { return loop_; }
    TrayIcon* tray() const { return tray_; }

signals:
    // A new main window (and with it a new loop) was created.
    void windowCreated(MainWindow* window);

private:
    void windowClosed();

    AppModel& model_;
    ViewContext& context_;
    ShellOptions options_;
    TrayIcon* tray_ = nullptr;
    QPointer<MainWindow> window_;
    QPointer<HeartbeatLoop> loop_;
};

} // namespace kestrelane
