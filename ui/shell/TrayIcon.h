#pragma once

#include "dashboard/MenuBarContent.h"

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class QMenu;
class QSystemTrayIcon;

namespace kestrelane {

class AppModel;
struct FocusTask;
class UpdateCoalescer;

// What the menu-bar label shows: "shield.fill" while protection is active,
// else "shield"; and the active task's focused time, else the running
// session's countdown, else no text.
struct TrayLabel {
    std::string_view symbol;
    std::string text;

    bool operator==(const TrayLabel&) const = default;
};

TrayLabel trayLabel(const AppModel& model);

// The tray icon for the whole run: the label's symbol as its image and, since
// Linux trays show no text beside an icon, the label's text as its tooltip
// ("Kestrelane" when there is none). Clicking it opens its menu, which shows
// the model's task in focus and session and passes its commands on to the
// model.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(AppModel& model, MenuBarContent::Actions actions, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Follows the model now, label and menu (the coalescer does it once per
    // event-loop turn).
    void refresh();
    void show();

    QSystemTrayIcon* icon() const { return icon_; }
    QMenu* menu() const { return content_->menu(); }
    const TrayLabel& shown() const { return shown_; }

private:
    void wireMenu();
    void refreshMenu();

    AppModel& model_;
    MenuBarContent* content_;
    // The task the menu's task commands act on: the active task of the last
    // refresh of the menu (none: null).
    std::unique_ptr<FocusTask> menuTask_;
    QSystemTrayIcon* icon_;
    UpdateCoalescer* coalescer_;
    TrayLabel shown_;
};

} // namespace kestrelane
