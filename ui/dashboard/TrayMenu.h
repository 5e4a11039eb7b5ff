#pragma once

#include <QMenu>
#include <functional>

namespace kestrelane {

class AppModel;

// What the tray's menu can ask of the app.
struct ShellCommands {
    // Opens the main window, or brings it to the front ("Open Kestrelane").
    std::function<void()> openWindow;
    // Ends the app ("Quit").
    std::function<void()> quit;
};

// The menu of the tray icon. The tray takes ownership and keeps it for the
// whole run; the menu follows the model itself (build it once, update its
// items in place). For now: "Open Kestrelane" and "Quit".
QMenu* makeTrayMenu(AppModel& model, ShellCommands commands);

} // namespace kestrelane
