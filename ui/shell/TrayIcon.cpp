/*
 * Shows the model's tray presentation as a system tray icon with a menu. Model changes reach
 * refresh through a coalescer. refresh reads the model's clock, updates the menu, starts or stops
 * a one-second timer that calls refresh again, and sets the icon and tooltip only when they
 * change. The menu also refreshes just before it opens. Menu commands act on a copy of the task in
 * focus taken at the last menu refresh.
 */
#include "ui/shell/TrayIcon.h"

#include "app/AppModel.h"
#include "app/BlockingActions.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>

namespace kestrelane {

namespace {

// Trays sit on light and dark panels alike, whatever the app's palette: the
// shield is green while protection is in force, otherwise a grey that reads
// on both.
QIcon trayImage(const TrayLabel& label) {
    return symbolIcon(label.symbol(),
                      label.protectionActive ? QColor(0x34, 0xc7, 0x59) : QColor(0x9a, 0x9a, 0x9a));
}

} // namespace

TrayIcon::TrayIcon(AppModel& model, MenuBarContent::Actions actions, QObject* parent)
    : QObject(parent), model_(model), tray_(new TrayMenuModel(model, this)),
      content_(new MenuBarContent(std::move(actions), this)), icon_(new QSystemTrayIcon(this)),
      coalescer_(new UpdateCoalescer(
          tray_, &PageModel::changed, [this] { refresh(); }, this)),
      clockTimer_(new QTimer(this)) {
    // The timer only runs while the presentation says a clock runs, so an idle tray does no work
    // each second.
    clockTimer_->setInterval(std::chrono::seconds(1));
    connect(clockTimer_, &QTimer::timeout, this, &TrayIcon::refresh);
    wireMenu();
    icon_->setContextMenu(content_->menu());
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // A click opens the menu, as the menu-bar extra does.
                if (why == QSystemTrayIcon::Trigger) {
                    // Only a plain click pops the menu up here; the context-menu request shows it
                    // by itself.
                    content_->menu()->popup(QCursor::pos());
                }
            });
    refresh();
}

TrayIcon::~TrayIcon() {
    // The menu is detached in the destructor body, before the QObject base deletes children such
    // as icon_ and content_.
    icon_->setContextMenu(nullptr);
}

void TrayIcon::wireMenu() {
    connect(content_, &MenuBarContent::pauseRequested, this,
            [this] { model_.tasks().pauseRunningTask(); });
    connect(content_, &MenuBarContent::completeRequested, this, [this] {
        // With no task in focus at the last menu refresh, menuTask_ is null and complete and
        // resume do nothing.
        if (menuTask_) {
            model_.tasks().completeTask(*menuTask_);
        }
    });
    connect(content_, &MenuBarContent::resumeRequested, this, [this] {
        if (menuTask_) {
            model_.tasks().resumeTask(*menuTask_);
        }
    });
    connect(content_, &MenuBarContent::endSessionRequested, this,
            [this] { model_.blocking().endFlexible(); });
    // Fresh when it opens, even if the last publication is still queued.
    connect(content_, &MenuBarContent::aboutToShow, this,
            [this] { refreshMenu(model_.readClock()); });
}

// Copies the task in focus into the existing allocation when there is one, so the commands act on
// what the menu shows.
TrayPresentation TrayIcon::refreshMenu(Instant now) {
    const std::optional<FocusTask> task = tray_->task();
    if (!task) {
        menuTask_.reset();
    } else if (menuTask_) {
        *menuTask_ = *task;
    } else {
        menuTask_ = std::make_unique<FocusTask>(*task);
    }
    TrayPresentation shown = tray_->at(now);
    content_->display(shown.menu);
    return shown;
}

void TrayIcon::refresh() {
    // The model's clock moves only with the main window's heartbeat.
    const TrayPresentation shown = refreshMenu(model_.readClock());
    const TrayLabel& label = shown.label;
    // Only toggled on a change, since QTimer::start restarts a running timer and calling it on
    // every refresh would keep pushing the next tick away.
    if (shown.clockRuns != clockTimer_->isActive()) {
        shown.clockRuns ? clockTimer_->start() : clockTimer_->stop();
    }
    // The image is built on the first refresh, when the icon is still null, and again only when
    // protection turns on or off.
    if (label.protectionActive != shown_.protectionActive || icon_->icon().isNull()) {
        icon_->setIcon(trayImage(label));
    }
    const QString tip = qtext(label.tooltip);
    if (icon_->toolTip() != tip) {
        icon_->setToolTip(tip);
    }
    shown_ = label;
}

void TrayIcon::show() {
    icon_->show();
}

} // namespace kestrelane
