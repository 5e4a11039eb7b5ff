#include "app/TrayMenuModel.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/FocusTimeText.h"
#include "app/ProtectionStatusLine.h"
#include "app/PublishedState.h"
#include "app/SessionEngineState.h"
#include "core/model/FocusTask.h"
#include "qtsupport/QText.h"

namespace kestrelane {

TrayPresentation trayPresentation(const std::optional<FocusTask>& inFocus,
                                  const SessionEngineState& sessions, Instant now) {
    TrayPresentation shown;
    shown.label.protectionActive = sessions.protectionStatus == ProtectionStatus::active;
    if (inFocus) {
        const FocusStage stage = focusStage(inFocus->status);
        shown.label.text = elapsedClockText(focusedSeconds(*inFocus, now));
        shown.menu.task =
            TrayMenuState::Task{.title = qtext(inFocus->title),
                                .focused = qtext(shown.label.text) + QStringLiteral(" focused"),
                                .running = stage == FocusStage::running,
                                .paused = stage == FocusStage::paused};
        shown.clockRuns = shown.menu.task->running;
    }
    if (const std::optional<BlockSession>& session = sessions.activeSession) {
        const std::string remaining = elapsedClockText(sessions.remainingTime(now));
        shown.menu.session = TrayMenuState::Session{
            .remaining = qtext(remaining) + QStringLiteral(" remaining"),
            .mode = session->mode == SessionMode::strict ? QStringLiteral("Strict mode")
                                                         : QStringLiteral("Flexible mode"),
            .canEnd = sessions.offersEnd()};
        if (sessions.protection() != SessionProtection::inForce) {
            shown.menu.session->notBlocked = protectionStatusLine(std::nullopt, sessions).caption;
        }
        if (!inFocus) {
            shown.label.text = remaining;
            shown.clockRuns = true;
        }
    } else if (sessions.blocksWithoutSession()) {
        const QString blocked = protectionStatusLine(std::nullopt, sessions).caption;
        shown.menu.blockedWithoutSession = blocked;
        if (!inFocus) {
            shown.label.text = blocked.toStdString();
        }
    }
    return shown;
}

TrayMenuModel::TrayMenuModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

TrayPresentation TrayMenuModel::at(Instant now) {
    TrayPresentation shown = trayPresentation(model().derived().taskInFocus(),
                                              model().published().blockingSessions(), now);
    clockRuns_ = shown.clockRuns;
    return shown;
}

std::optional<FocusTask> TrayMenuModel::task() const {
    return model().derived().taskInFocus();
}

PublishedValues TrayMenuModel::shown() const {
    PublishedValues values{PublishedValue::taskSnapshot, PublishedValue::blockingSessions};
    if (clockRuns_) {
        values |= PublishedValue::now;
    }
    return values;
}

} // namespace kestrelane
