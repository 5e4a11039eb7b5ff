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

// The menu of the tray icon, owned by the tray for the whole run; it follows
// the model itself. For now: "Open Kestrelane" and "Quit".
QMenu* makeTrayMenu(AppModel& model, ShellCommands commands);

} // namespace kestrelane
