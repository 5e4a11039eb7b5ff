/*
 * Builds the blocking page from the application model and tells the page base which published
 * values the page depends on. `shown()` lists the values whose publication should fire
 * `changed()`. The clock and the task snapshot join that list only while a session runs, so an
 * idle page is not redrawn on every tick. `page()` gathers the published choices, the countdown
 * and the task in focus into a `BlockingPageInput` and hands it to `blockingPage`.
 */
#include "app/BlockingPageModel.h"

#include "app/AppModel.h"
#include "app/BlockingPage.h"
#include "app/DerivedValues.h"
#include "app/PublishedState.h"
#include "core/model/FocusTask.h"

namespace kestrelane {

BlockingPageModel::BlockingPageModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

PublishedValues BlockingPageModel::shown() const {
    using enum PublishedValue;
    PublishedValues shown{blockingSessions, durationChoice, customMinutes, selectedMode};
    // The clock and the task in focus only while a session runs.
    if (model().published().blockingSessions().activeSession) {
        shown |= now;
        shown |= taskSnapshot;
    }
    return shown;
}

BlockingPage BlockingPageModel::page() const {
    const SessionEngineState& sessions = model().published().blockingSessions();
    std::optional<std::string> protectedTask;
    if (sessions.activeSession) {
        // A task's session blocks the task's own group while it is in focus.
        const std::optional<FocusTask> inFocus = model().derived().taskInFocus();
        // A task counts as protected only when its blocking group is the running session's group.
        // Otherwise the page shows the standalone subtitle.
        if (inFocus && inFocus->blockingGroupID == sessions.activeSession->group.id) {
            protectedTask = inFocus->title;
        }
    }
    // The countdown is computed only while a session runs. It is empty otherwise, when no session
    // card is built anyway.
    return blockingPage({sessions, model().published().durationChoice(),
                         model().published().customMinutes(), model().published().selectedMode(),
                         sessions.activeSession ? model().derived().countdown() : std::string(),
                         std::move(protectedTask), model().protectionAsksForApproval()});
}

} // namespace kestrelane
