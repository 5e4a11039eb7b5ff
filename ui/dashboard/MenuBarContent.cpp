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
    open_ = addCommand();
    menu_->addSeparator();
    taskTitle_ = addLine();
    taskTitle_->setLineFont(textStyleFont(TextStyle::headline));
    taskElapsed_ = addLine();
    pause_ = addCommand();
    complete_ = addCommand();
    resume_ = addCommand();
    taskDivider_ = menu_->addSeparator();
    remaining_ = addLine();
    sessionMode_ = addLine();
    notBlocked_ = addLine();
    notBlocked_->setTone(Tone::orange);
    endSession_ = addCommand();
    protectionOff_ = addLine();
    protectionOff_->setTone(Tone::secondary);
    menu_->addSeparator();
    quit_ = addCommand();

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

QAction* MenuBarContent::addCommand() {
    QAction* action = menu_->addAction(QString());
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
    const TrayMenuState::Titles& titles = state.titles;
    for (const auto& [action, title] :
         {std::pair{open_, &titles.open}, std::pair{pause_, &titles.pause},
          std::pair{complete_, &titles.complete}, std::pair{resume_, &titles.resume},
          std::pair{endSession_, &titles.endSession}, std::pair{quit_, &titles.quit}}) {
        if (action->text() != *title) {
            action->setText(*title);
        }
    }
    protectionOff_->setLine(titles.protectionOff);

    const std::optional<TrayMenuState::Task>& task = state.task;
    setShown(taskTitle_, task.has_value());
    setShown(taskElapsed_, task.has_value());
    setShown(taskDivider_, task.has_value());
    setShown(pause_, task && task->running);
    setShown(complete_, task && task->running);
    setShown(resume_, task && task->paused);
    if (task) {
        taskTitle_->setLine(task->title);
        taskElapsed_->setLine(task->focused);
    }

    const std::optional<TrayMenuState::Session>& session = state.session;
    setShown(remaining_, session.has_value());
    setShown(sessionMode_, session.has_value());
    // One orange line says what is not as it seems: a session's block not
    // in force, or a block that no session holds.
    const std::optional<QString>& notBlocked =
        session ? session->notBlocked : state.blockedWithoutSession;
    setShown(notBlocked_, notBlocked.has_value());
    setShown(endSession_, session && session->canEnd);
    setShown(protectionOff_, !session && !state.blockedWithoutSession);
    if (session) {
        remaining_->setLine(session->remaining);
        sessionMode_->setLine(session->mode);
    }
    if (notBlocked) {
        notBlocked_->setLine(*notBlocked);
    }
}

} // namespace kestrelane
