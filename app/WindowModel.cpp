#include "app/WindowModel.h"

#include "app/AppModel.h"
#include "app/ProtectionStatusLine.h"

namespace kestrelane {

WindowModel::WindowModel(AppModel& model, QObject* parent)
    : PageModel(model,
                {PublishedValue::destination, PublishedValue::editorError,
                 PublishedValue::protectionError, PublishedValue::blockingSessions,
                 PublishedValue::selectedTask, PublishedValue::waitingForDataFile,
                 PublishedValue::dataFileProblem},
                parent) {}

ProtectionStatusLine WindowModel::statusLine() const {
    return statusLineOf(model());
}

} // namespace kestrelane
