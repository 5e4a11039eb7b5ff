#pragma once

#include "app/TrayLabel.h"
#include "app/TrayMenuModel.h"
#include "ui/dashboard/MenuBarContent.h"

#include <QObject>
#include <QString>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace kestrelane {

class AppModel;
struct FocusTask;
class UpdateCoalescer;

// The tray icon for the whole run: the label's symbol as its image and, since
// Linux trays show no text beside an icon, the label's tooltip ("Kestrelane",
// then the task in focus and the session). Clicking it opens its menu, which
// shows the model's task in focus and session and passes its commands on to
// the model.
//
// Its times are the true ones whenever they are shown, also while the main
// window is closed and no heartbeat moves the model's clock: the menu is
// brought up to date as it opens, and the tooltip every second while it
// shows a running clock (a session, or a task in focus).
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(AppModel& model, MenuBarContent::Actions actions, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Follows the model now, label and menu (the coalescer does it once per
    // event-loop turn).
    void refresh();
    void show();

    // Runs while the tooltip shows a running clock.
    const QTimer* clockTimer() const { return clockTimer_; }

    QSystemTrayIcon* icon() const { return icon_; }
    QMenu* menu() const { return content_->menu(); }
    const TrayLabel& shown() const { return shown_; }

private:
    void wireMenu();
    // Shows the menu at `now`; returns what the tray shows.
    TrayPresentation refreshMenu(Instant now);

    AppModel& model_;
    TrayMenuModel* tray_;
    MenuBarContent* content_;
    // The task the menu's task commands act on: the task in focus at the last
    // refresh of the menu (none: null).
    std::unique_ptr<FocusTask> menuTask_;
    QSystemTrayIcon* icon_;
    UpdateCoalescer* coalescer_;
    QTimer* clockTimer_;
    TrayLabel shown_;
};

} // namespace kestrelane
