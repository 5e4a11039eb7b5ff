#include "TrayIcon.h"

#include "AppModel.h"
#include "FocusTimeText.h"
#include "SessionEngineState.h"
#include "model/FocusTask.h"
#include "toolkit/Label.h"
#include "toolkit/Symbols.h"
#include "toolkit/UpdateCoalescer.h"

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
QIcon trayImage(std::string_view symbol) {
    return symbol == "shield.fill" ? symbolIcon("shield.fill", QColor(0x34, 0xc7, 0x59))
                                   : symbolIcon("shield", QColor(0x9a, 0x9a, 0x9a));
}

// The active task's focused time and the session's time remaining at `now`,
// written as the model writes them.
std::string focusedText(const FocusTask& task, Instant now) {
    return AppModel::format(focusedSeconds(task, now));
}
std::string remainingText(const AppModel& model, Instant now) {
    return AppModel::format(model.blockingSessions().remainingTime(now));
}

} // namespace

TrayLabel trayLabel(const AppModel& model, Instant now) {
    TrayLabel label;
    label.symbol = model.blockingSessions().protectionStatus == ProtectionStatus::active
                       ? "shield.fill"
                       : "shield";
    if (const auto task = model.activeTask()) {
        label.text = focusedText(*task, now);
    } else if (model.blockingSessions().activeSession) {
        label.text = remainingText(model, now);
    }
    return label;
}

TrayIcon::TrayIcon(AppModel& model, MenuBarContent::Actions actions, QObject* parent)
    : QObject(parent), model_(model), content_(new MenuBarContent(std::move(actions), this)),
      icon_(new QSystemTrayIcon(this)),
      coalescer_(new UpdateCoalescer(
          &model, &AppModel::changed, [this] { refresh(); }, this)),
      clockTimer_(new QTimer(this)) {
    clockTimer_->setInterval(std::chrono::seconds(1));
    connect(clockTimer_, &QTimer::timeout, this, &TrayIcon::refresh);
    wireMenu();
    icon_->setContextMenu(content_->menu());
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // A click opens the menu, as the menu-bar extra does.
                if (why == QSystemTrayIcon::Trigger) {
                    content_->menu()->popup(QCursor::pos());
                }
            });
    refresh();
}

TrayIcon::~TrayIcon() {
    icon_->setContextMenu(nullptr);
}

void TrayIcon::wireMenu() {
    connect(content_, &MenuBarContent::pauseRequested, this, [this] { model_.pauseActiveTask(); });
    connect(content_, &MenuBarContent::completeRequested, this, [this] {
        if (menuTask_) {
            model_.completeTask(*menuTask_);
        }
    });
    connect(content_, &MenuBarContent::resumeRequested, this, [this] {
        if (menuTask_) {
            model_.resumeTask(*menuTask_);
        }
    });
    connect(content_, &MenuBarContent::endSessionRequested, this, [this] { model_.endFlexible(); });
    // Fresh when it opens, even if the last publication is still queued.
    connect(content_, &MenuBarContent::aboutToShow, this,
            [this] { refreshMenu(model_.currentInstant()); });
}

TrayMenuState TrayIcon::refreshMenu(Instant now) {
    const std::optional<FocusTask> task = model_.activeTask();
    if (!task) {
        menuTask_.reset();
    } else if (menuTask_) {
        *menuTask_ = *task;
    } else {
        menuTask_ = std::make_unique<FocusTask>(*task);
    }
    TrayMenuState state;
    if (task) {
        state.task = TrayMenuState::Task{.title = qtext(task->title),
                                         .focused = qtext(focusedText(*task, now)),
                                         .active = task->status == TaskStatus::active,
                                         .paused = task->status == TaskStatus::paused};
    }
    if (const std::optional<BlockSession>& session = model_.blockingSessions().activeSession) {
        state.session = TrayMenuState::Session{.remaining = qtext(remainingText(model_, now)),
                                               .strict = session->mode == SessionMode::strict};
    }
    content_->display(state);
    return state;
}

void TrayIcon::refresh() {
    // The model's clock moves only with the main window's heartbeat.
    const Instant now = model_.currentInstant();
    const TrayMenuState shown = refreshMenu(now);
    const TrayLabel label = trayLabel(model_, now);
    // A paused task's time stands still; a session's and a running task's do not.
    const bool running = shown.task ? shown.task->active : shown.session.has_value();
    if (running != clockTimer_->isActive()) {
        running ? clockTimer_->start() : clockTimer_->stop();
    }
    if (label.symbol != shown_.symbol || icon_->icon().isNull()) {
        icon_->setIcon(trayImage(label.symbol));
    }
    const QString tip = label.text.empty() ? QStringLiteral("Kestrelane") : qtext(label.text);
    if (icon_->toolTip() != tip) {
        icon_->setToolTip(tip);
    }
    shown_ = label;
}

void TrayIcon::show() {
    icon_->show();
}

} // namespace kestrelane
