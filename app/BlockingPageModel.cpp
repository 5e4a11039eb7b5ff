#include "app/BlockingPageModel.h"

#include "app/AppModel.h"
#include "app/BlockingPage.h"

namespace kestrelane {

BlockingPageModel::BlockingPageModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

PublishedValues BlockingPageModel::shown() const {
    using enum PublishedValue;
    PublishedValues shown{blockingSessions, durationChoice, customMinutes, selectedMode};
    // The clock only while a session's countdown runs.
    if (model().blockingSessions().activeSession) {
        shown |= now;
    }
    return shown;
}

BlockingPage BlockingPageModel::page() const {
    const SessionEngineState& sessions = model().blockingSessions();
    return blockingPage({sessions, model().durationChoice(), model().customMinutes(),
                         model().selectedMode(),
                         sessions.activeSession ? model().countdown() : std::string()});
}

} // namespace kestrelane
