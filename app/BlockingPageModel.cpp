#include "BlockingPageModel.h"

#include "AppModel.h"
#include "BlockingPage.h"

namespace kestrelane {

BlockingPageModel::BlockingPageModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model_, &AppModel::changed, this, &BlockingPageModel::changed);
}

BlockingPage BlockingPageModel::page() const {
    const SessionEngineState& sessions = model_.blockingSessions();
    return blockingPage({sessions, model_.durationChoice(), model_.customMinutes(),
                         model_.selectedMode(),
                         sessions.activeSession ? model_.countdown() : std::string()});
}

} // namespace kestrelane
