#pragma once

#include "app/PageModel.h"
#include "app/TrayLabel.h"
#include "core/support/Instant.h"

#include <QString>
#include <optional>

namespace kestrelane {

struct FocusTask;
struct SessionEngineState;

// What the tray's menu shows. Its commands ("Pause Task", …) and lines are
// made once and shown or hidden as the state says.
struct TrayMenuState {
    // The task in focus.
    struct Task {
        QString title;
        // Its focused time: "01:02:05 focused".
        QString focused;
        // Running (it can be paused or completed) or paused (it can be
        // resumed); neither offers no command.
        bool running = false;
        bool paused = false;

        bool operator==(const Task&) const = default;
    };
    // The running blocking session.
    struct Session {
        // "25:00 remaining".
        QString remaining;
        // "Strict mode" or "Flexible mode".
        QString mode;
        // Whether "End Session" is offered (a strict session cannot end early).
        bool canEnd = false;
        // While its block is not in force, what the status line says of it
        // ("Applying protection…", "Protection needs attention").
        std::optional<QString> notBlocked;

        bool operator==(const Session&) const = default;
    };
    // The texts that stay: the commands' titles, and the line shown while no
    // session runs.
    struct Titles {
        QString open = QStringLiteral("Open Kestrelane");
        QString pause = QStringLiteral("Pause Task");
        QString complete = QStringLiteral("Complete Task");
        QString resume = QStringLiteral("Resume Task");
        QString endSession = QStringLiteral("End Session");
        QString protectionOff = QStringLiteral("Protection Off");
        QString quit = QStringLiteral("Quit");

        bool operator==(const Titles&) const = default;
    };

    std::optional<Task> task;
    std::optional<Session> session;
    // Without a session, while the hosts file still holds a block, what the
    // status line says of it ("Websites still blocked"), in place of
    // "Protection Off".
    std::optional<QString> blockedWithoutSession;
    Titles titles;

    bool operator==(const TrayMenuState&) const = default;
};

// What the tray shows at one moment: its label and its menu.
struct TrayPresentation {
    TrayLabel label;
    TrayMenuState menu;
    // Whether a time shown runs on (a running task's, else a session's; a
    // paused task's stands still): then the tray follows the clock.
    bool clockRuns = false;

    bool operator==(const TrayPresentation&) const = default;
};

// The tray at `now`, for the task in focus and the session engine's values.
TrayPresentation trayPresentation(const std::optional<FocusTask>& inFocus,
                                  const SessionEngineState& sessions, Instant now);

// The tray's model: its label and menu from the model's task in focus and
// blocking session. The tray reads the clock itself (while the main window
// is closed only the expiry timer's heartbeat moves the model's clock, as
// seldom as once a minute) and follows it on its own while clockRuns; it
// refreshes on the task list and the sessions, and on the model's clock only
// while the last presentation's clock ran.
class TrayMenuModel : public PageModel {
public:
    explicit TrayMenuModel(AppModel& model, QObject* parent = nullptr);

    TrayPresentation at(Instant now);
    // The task the menu's task commands act on: the task in focus.
    std::optional<FocusTask> task() const;

protected:
    PublishedValues shown() const override;

private:
    bool clockRuns_ = false;
};

} // namespace kestrelane
