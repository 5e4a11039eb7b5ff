/*
 * Assembles the editor's input from the published blocking groups and clock and the model's
 * calendar, moving the task in.
 */
#include "app/TaskEditorInput.h"

#include "app/AppModel.h"
#include "app/PublishedState.h"
#include "app/SessionEngineState.h"

namespace kestrelane {

TaskEditorInput taskEditorInput(const AppModel& model, FocusTask task) {
    return {std::move(task), model.published().blockingSessions().groups, model.published().now(),
            model.calendar()};
}

} // namespace kestrelane
