#pragma once

#include "app/PageModel.h"
#include "app/ProtectionStatusLine.h"
#include "app/TrayLabel.h"
#include "core/support/Instant.h"

#include <QString>
#include <optional>
#include <vector>

namespace kestrelane {

struct FocusTask;
struct SessionEngineState;

// What the tray's menu shows: the facts (the task in focus, the running
// session) and the commands' titles. trayMenuRows() makes its rows of them.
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
        // Whether its websites are blocked, as the window's status line says
        // it ("Blocking active", "Applying protection…", "Protection needs
        // attention"), and how that stands.
        QString protection;
        ProtectionLevel protectionLevel = ProtectionLevel::ready;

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

// One row of the tray's menu: a separator, a command, or a line that tells a
// fact. Every row but a separator is a menu item the arrow keys reach and a
// screen reader reads; a line does nothing when chosen.
struct TrayMenuRow {
    enum class Kind { separator, command, line };
    enum class Command { none, openWindow, pause, complete, resume, endSession, quit };
    // How a line reads: the task's title stands out; the protection line
    // carries its state (the window's status colours) beside its text.
    enum class Look { plain, heading, protection };

    Kind kind = Kind::line;
    QString text;
    Command command = Command::none;
    Look look = Look::plain;
    ProtectionLevel level = ProtectionLevel::ready;

    bool operator==(const TrayMenuRow&) const = default;
};

// The menu's rows, one per fact, top to bottom: "Open Kestrelane"; the task
// in focus (its title, its focused time, "Pause Task" and "Complete Task"
// while it is active, "Resume Task" while it is paused); the running session
// (the time remaining, its mode, whether its websites are blocked, "End
// Session" for a session that offers it) or "Protection Off"; "Quit"; with
// separators between the groups.
std::vector<TrayMenuRow> trayMenuRows(const TrayMenuState& state);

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
