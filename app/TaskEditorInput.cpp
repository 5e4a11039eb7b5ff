#include "app/TaskEditorInput.h"

#include "app/AppModel.h"
#include "app/SessionEngineState.h"

namespace kestrelane {

TaskEditorInput taskEditorInput(const AppModel& model, FocusTask task) {
    return {std::move(task), model.blockingSessions().groups, model.now(), model.calendar()};
}

} // namespace kestrelane
