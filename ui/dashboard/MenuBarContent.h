#pragma once

#include "app/TrayMenuModel.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace kestrelane {

class MenuTextLine;

// The tray's menu: "Open Kestrelane"; the task in focus (its title, its
// focused time, "Pause Task" and "Complete Task" while it is active, "Resume
// Task" while it is paused); the running session (the time remaining, its
// mode, while its block is not in force what stands in the way, and, for a
// session that offers it, "End Session") or "Protection Off" (while the
// hosts file holds a block without a session, that websites are still
// blocked); "Quit".
//
// The menu's items are made once; display() only shows, hides and
// renames them, so a menu that is open stays usable. Every text comes from
// the state (TrayMenuModel.h). The menu knows nothing
// of the model: the task and session commands come out as signals, and the
// shell gives the two things it cannot ask for that way: open (or raise) the
// main window, and quit the app (ending the event loop; the model then lets a
// privileged write in progress finish before the app exits).
class MenuBarContent : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openWindow;
        std::function<void()> quit;
    };

    explicit MenuBarContent(Actions actions, QObject* parent = nullptr);
    ~MenuBarContent() override;

    // The menu, owned by this object; hand it to the tray icon. Its lines of
    // text (the task's title, its focused time, the time remaining, the mode,
    // the block not in force, "Protection Off") are MenuTextLine items, its commands plain actions.
    QMenu* menu() const { return menu_.get(); }

    // Brings the items in line with `state`.
    void display(const TrayMenuState& state);

signals:
    void pauseRequested();
    void completeRequested();
    void resumeRequested();
    void endSessionRequested();
    // The menu is about to open: its owner brings it up to date now.
    void aboutToShow();

private:
    QAction* addCommand();
    MenuTextLine* addLine();

    Actions actions_;
    std::unique_ptr<QMenu> menu_;
    QAction* open_;
    MenuTextLine* taskTitle_;
    MenuTextLine* taskElapsed_;
    QAction* pause_;
    QAction* complete_;
    QAction* resume_;
    QAction* taskDivider_;
    MenuTextLine* remaining_;
    MenuTextLine* sessionMode_;
    MenuTextLine* notBlocked_;
    QAction* endSession_;
    MenuTextLine* protectionOff_;
    QAction* quit_;
};

} // namespace kestrelane
