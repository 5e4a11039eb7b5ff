/*
 * Builds the tray icon's menu, with an "Open Kestrelane" item, a separator and a "Quit" item, each
 * calling its shell command.
 */
#include "TrayMenu.h"

namespace kestrelane {

QMenu* makeTrayMenu(AppModel& model, ShellCommands commands) {
    (void)model;
    auto* menu = new QMenu;
    // Each lambda holds its own copy of the command.
    QObject::connect(menu->addAction(QStringLiteral("Open Kestrelane")), &QAction::triggered, menu,
                     [open = commands.openWindow] { open(); });
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Quit")), &QAction::triggered, menu,
                     [quit = commands.quit] { quit(); });
    return menu;
}

} // namespace kestrelane
