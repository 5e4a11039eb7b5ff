#include "ui/dashboard/MenuBarContent.h"

#include "ui/dashboard/MenuTextLine.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QMenu>

namespace kestrelane {

namespace {

void setShown(QAction* action, bool shown) {
    if (action->isVisible() != shown) {
        action->setVisible(shown);
    }
}

} // namespace

MenuBarContent::MenuBarContent(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), menu_(std::make_unique<QMenu>()) {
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
    notBlocked_ = addLine();
    notBlocked_->setTone(Tone::orange);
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
    connect(pause_, &QAction::triggered, this, &MenuBarContent::pauseRequested);
    connect(complete_, &QAction::triggered, this, &MenuBarContent::completeRequested);
    connect(resume_, &QAction::triggered, this, &MenuBarContent::resumeRequested);
    connect(endSession_, &QAction::triggered, this, &MenuBarContent::endSessionRequested);
    connect(quit_, &QAction::triggered, this, [this] {
        if (actions_.quit) {
            actions_.quit();
        }
    });
    connect(menu_.get(), &QMenu::aboutToShow, this, &MenuBarContent::aboutToShow);
    display({});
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

void MenuBarContent::display(const TrayMenuState& state) {
    const std::optional<TrayMenuState::Task>& task = state.task;
    setShown(taskTitle_, task.has_value());
    setShown(taskElapsed_, task.has_value());
    setShown(taskDivider_, task.has_value());
    setShown(pause_, task && task->running);
    setShown(complete_, task && task->running);
    setShown(resume_, task && task->paused);
    if (task) {
        taskTitle_->setLine(task->title);
        taskElapsed_->setLine(task->focused + QStringLiteral(" focused"));
    }

    const std::optional<TrayMenuState::Session>& session = state.session;
    setShown(remaining_, session.has_value());
    setShown(sessionMode_, session.has_value());
    setShown(notBlocked_, session && session->notBlocked);
    setShown(endSession_, session && session->canEnd);
    setShown(protectionOff_, !session);
    if (session) {
        remaining_->setLine(session->remaining + QStringLiteral(" remaining"));
        sessionMode_->setLine(session->strict ? QStringLiteral("Strict mode")
                                              : QStringLiteral("Flexible mode"));
        if (session->notBlocked) {
            notBlocked_->setLine(*session->notBlocked);
        }
    }
}

} // namespace kestrelane
