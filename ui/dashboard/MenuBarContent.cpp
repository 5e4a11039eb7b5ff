#include "MenuBarContent.h"

#include "AppModel.h"
#include "MenuTextLine.h"
#include "SessionEngineState.h"
#include "model/FocusTask.h"
#include "toolkit/Label.h"
#include "toolkit/TextStyle.h"
#include "toolkit/UpdateCoalescer.h"

#include <QMenu>

namespace kestrelane {

namespace {

void setShown(QAction* action, bool shown) {
    if (action->isVisible() != shown) {
        action->setVisible(shown);
    }
}

} // namespace

MenuBarContent::MenuBarContent(AppModel& model, Actions actions, QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)),
      menu_(std::make_unique<QMenu>()) {
    open_ = addCommand(QStringLiteral("Open Kestrelane"));
    menu_->addSeparator();
    taskTitle_ = addLine();
    taskTitle_->setLineFont(textStyleFont(TextStyle::headline));
    taskElapsed_ = addLine();
    pause_ = addCommand(QStringLiteral("Pause Task"));
    complete_ = addCommand(QStringLiteral("Complete Task"));
    resume_ = addCommand(QStringLiteral("Resume Task"));
    taskDivider_ = menu_->addSeparator();
    remaining_ = addLine();
    sessionMode_ = addLine();
    endSession_ = addCommand(QStringLiteral("End Session"));
    protectionOff_ = addLine();
    protectionOff_->setLine(QStringLiteral("Protection Off"));
    protectionOff_->setTone(Tone::secondary);
    menu_->addSeparator();
    quit_ = addCommand(QStringLiteral("Quit"));

    connect(open_, &QAction::triggered, this, [this] {
        if (actions_.openWindow) {
            actions_.openWindow();
        }
    });
    connect(pause_, &QAction::triggered, this, [this] { model_.pauseActiveTask(); });
    connect(complete_, &QAction::triggered, this, [this] {
        if (task_) {
            model_.completeTask(*task_);
        }
    });
    connect(resume_, &QAction::triggered, this, [this] {
        if (task_) {
            model_.resumeTask(*task_);
        }
    });
    connect(endSession_, &QAction::triggered, this, [this] { model_.endFlexible(); });
    connect(quit_, &QAction::triggered, this, [this] {
        if (actions_.quit) {
            actions_.quit();
        }
    });
    // Fresh when it opens, even if the last publication is still queued.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { refresh(); });

    coalescer_ = new UpdateCoalescer(
        &model_, &AppModel::changed, [this] { refresh(); }, this);
    refresh();
}

MenuBarContent::~MenuBarContent() = default;

QAction* MenuBarContent::addCommand(const QString& text) {
    QAction* action = menu_->addAction(text);
    action->setMenuRole(QAction::NoRole);
    return action;
}

// A line of text that cannot be chosen.
MenuTextLine* MenuBarContent::addLine() {
    auto* line = new MenuTextLine(menu_.get());
    menu_->addAction(line);
    return line;
}

void MenuBarContent::refresh() {
    const std::optional<FocusTask> active = model_.activeTask();
    if (!active) {
        task_.reset();
    } else if (task_) {
        *task_ = *active;
    } else {
        task_ = std::make_unique<FocusTask>(*active);
    }
    setShown(taskTitle_, task_ != nullptr);
    setShown(taskElapsed_, task_ != nullptr);
    setShown(taskDivider_, task_ != nullptr);
    setShown(pause_, task_ && task_->status == TaskStatus::active);
    setShown(complete_, task_ && task_->status == TaskStatus::active);
    setShown(resume_, task_ && task_->status == TaskStatus::paused);
    if (task_) {
        taskTitle_->setLine(qtext(task_->title));
        taskElapsed_->setLine(qtext(model_.elapsedText(*task_)) + QStringLiteral(" focused"));
    }

    const std::optional<BlockSession>& session = model_.blockingSessions().activeSession;
    setShown(remaining_, session.has_value());
    setShown(sessionMode_, session.has_value());
    setShown(endSession_, session && session->mode == SessionMode::flexible);
    setShown(protectionOff_, !session);
    if (session) {
        remaining_->setLine(qtext(model_.countdown()) + QStringLiteral(" remaining"));
        sessionMode_->setLine(session->mode == SessionMode::strict
                                  ? QStringLiteral("Strict mode")
                                  : QStringLiteral("Flexible mode"));
    }
}

} // namespace kestrelane
