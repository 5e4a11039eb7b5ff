/*
 * Turns the task in focus and the session engine's state into what the tray shows.
 * trayPresentation() builds the icon's label, the tooltip and the menu's facts at one instant.
 * trayMenuRows() lays those facts out as ordered rows. TrayMenuModel calls trayPresentation() with
 * the model's task in focus and its published sessions, and remembers whether the result's time
 * runs on. shown() then follows the model's clock only while it does, so it reflects the last at()
 * call; before the first call, clockRuns_ is false.
 */
#include "app/TrayMenuModel.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/FocusTimeText.h"
#include "app/ProtectionStatusLine.h"
#include "app/PublishedState.h"
#include "app/SessionEngineState.h"
#include "core/model/FocusTask.h"
#include "core/support/Text.h"
#include "qtsupport/QText.h"

namespace kestrelane {

namespace {

// The most of a task's title the tooltip shows.
constexpr std::size_t tooltipTitleBytes = 120;

} // namespace

TrayPresentation trayPresentation(const std::optional<FocusTask>& inFocus,
                                  const SessionEngineState& sessions, Instant now) {
    TrayPresentation shown;
    shown.label.protectionActive = sessions.protectionStatus == ProtectionStatus::active;
    if (inFocus) {
        const FocusStage stage = focusStage(inFocus->status);
        // The task's focused time takes the label first; a countdown or blocked caption below
        // replaces it only when no task is in focus.
        shown.label.text = elapsedClockText(focusedSeconds(*inFocus, now));
        shown.menu.task =
            TrayMenuState::Task{.title = qtext(inFocus->title),
                                .focused = qtext(shown.label.text) + QStringLiteral(" focused"),
                                .running = stage == FocusStage::running,
                                .paused = stage == FocusStage::paused};
        // A paused task's time stands still, so only a running task makes the tray follow the
        // clock.
        shown.clockRuns = shown.menu.task->running;
        // A title from data, cut to a line a tooltip can show.
        shown.label.tooltip += "\n" + shownExcerpt(inFocus->title, tooltipTitleBytes) +
                               (stage == FocusStage::paused ? " (paused): " : ": ") +
                               shown.label.text + " focused";
    }
    if (const std::optional<BlockSession>& session = sessions.activeSession) {
        const std::string remaining = elapsedClockText(sessions.remainingTime(now));
        // What the window's status line says of the block, the model's own
        // error aside.
        const ProtectionStatusLine protection = protectionStatusLine(std::nullopt, sessions);
        shown.menu.session = TrayMenuState::Session{
            .remaining = qtext(remaining) + QStringLiteral(" remaining"),
            .mode = session->mode == SessionMode::strict ? QStringLiteral("Strict mode")
                                                         : QStringLiteral("Flexible mode"),
            .canEnd = sessions.offersEnd(),
            .protection = protection.caption,
            .protectionLevel = protection.level};
        // The countdown takes the label only when no task is in focus. It always runs, so
        // clockRuns is set here even though a running task would have set it already.
        if (!inFocus) {
            shown.label.text = remaining;
            shown.clockRuns = true;
        }
        shown.label.tooltip +=
            "\n" + remaining + " remaining \u00b7 " + protection.caption.toStdString();
    } else if (sessions.blocksWithoutSession()) {
        const QString blocked = protectionStatusLine(std::nullopt, sessions).caption;
        shown.menu.blockedWithoutSession = blocked;
        if (!inFocus) {
            shown.label.text = blocked.toStdString();
        }
        shown.label.tooltip += "\n" + blocked.toStdString();
    }
    return shown;
}

// The rows always begin with Open and a separator and end with a separator and Quit. Exactly one
// of the session group, the blocked line or "Protection Off" always sits between them. So with no
// task and no session there are five rows: Open, separator, Protection Off, separator, Quit.
std::vector<TrayMenuRow> trayMenuRows(const TrayMenuState& state) {
    using Kind = TrayMenuRow::Kind;
    using Command = TrayMenuRow::Command;
    using Look = TrayMenuRow::Look;
    const TrayMenuState::Titles& titles = state.titles;
    const auto command = [](const QString& text, Command which) {
        return TrayMenuRow{.kind = Kind::command, .text = text, .command = which};
    };
    // Lines default to the plain look and the ready level; only the protection lines pass other
    // values.
    const auto line = [](const QString& text, Look look = Look::plain,
                         ProtectionLevel level = ProtectionLevel::ready) {
        return TrayMenuRow{.kind = Kind::line, .text = text, .look = look, .level = level};
    };
    const TrayMenuRow separator{.kind = Kind::separator};

    std::vector<TrayMenuRow> rows{command(titles.open, Command::openWindow), separator};
    if (const std::optional<TrayMenuState::Task>& task = state.task) {
        rows.push_back(line(task->title, Look::heading));
        rows.push_back(line(task->focused));
        // A task that is neither running nor paused still shows its title and time but offers no
        // command.
        if (task->running) {
            rows.push_back(command(titles.pause, Command::pause));
            rows.push_back(command(titles.complete, Command::complete));
        } else if (task->paused) {
            rows.push_back(command(titles.resume, Command::resume));
        }
        rows.push_back(separator);
    }
    if (const std::optional<TrayMenuState::Session>& session = state.session) {
        rows.push_back(line(session->remaining));
        rows.push_back(line(session->mode));
        rows.push_back(line(session->protection, Look::protection, session->protectionLevel));
        if (session->canEnd) {
            rows.push_back(command(titles.endSession, Command::endSession));
        }
    } else if (state.blockedWithoutSession) {
        rows.push_back(
            line(*state.blockedWithoutSession, Look::protection, ProtectionLevel::needsAttention));
    } else {
        rows.push_back(line(titles.protectionOff, Look::protection, ProtectionLevel::ready));
    }
    rows.push_back(separator);
    rows.push_back(command(titles.quit, Command::quit));
    return rows;
}

TrayMenuModel::TrayMenuModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

// Records the presentation's clockRuns for shown(); between calls the flag keeps the value from
// the last presentation.
TrayPresentation TrayMenuModel::at(Instant now) {
    TrayPresentation shown = trayPresentation(model().derived().taskInFocus(),
                                              model().published().blockingSessions(), now);
    clockRuns_ = shown.clockRuns;
    return shown;
}

std::optional<FocusTask> TrayMenuModel::task() const {
    return model().derived().taskInFocus();
}

// The task list and sessions are always followed. The clock is added only while the last
// presentation ran: for example, a paused task with no session leaves it out.
PublishedValues TrayMenuModel::shown() const {
    PublishedValues values{PublishedValue::taskSnapshot, PublishedValue::blockingSessions};
    if (clockRuns_) {
        values |= PublishedValue::now;
    }
    return values;
}

} // namespace kestrelane
