#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace kestrelane {

class AppModel;
struct FocusTask;
class MenuTextLine;
class UpdateCoalescer;

// The tray's menu: "Open Kestrelane"; the task in focus (its title, its
// focused time, "Pause Task" and "Complete Task" while it is active, "Resume
// Task" while it is paused); the running session (the time remaining, its
// mode and, for a flexible one, "End Session") or "Protection Off"; "Quit".
//
// The menu's fourteen items are made once; a publication of the model only
// shows, hides and renames them, so a menu that is open stays usable. The
// shell gives the two things the menu cannot do itself: open (or raise) the
// main window, and quit the app (ending the event loop; the model then lets a
// privileged write in progress finish before the app exits).
class MenuBarContent : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openWindow;
        std::function<void()> quit;
    };

    MenuBarContent(AppModel& model, Actions actions, QObject* parent = nullptr);
    ~MenuBarContent() override;

    // The menu, owned by this object; hand it to the tray icon. Its lines of
    // text (the task's title, its focused time, the time remaining, the mode,
    // "Protection Off") are MenuTextLine items, its commands plain actions.
    QMenu* menu() const { return menu_.get(); }

    // Brings the items in line with the model.
    void refresh();

private:
    QAction* addCommand(const QString& text);
    MenuTextLine* addLine();

    AppModel& model_;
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
    QAction* endSession_;
    MenuTextLine* protectionOff_;
    QAction* quit_;
    // The task the task commands act on: the active task of the last refresh
    // (none: null). Held apart so that the menu's users need not see the task
    // record.
    std::unique_ptr<FocusTask> task_;
    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
