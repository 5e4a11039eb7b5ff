#include "app/WindowModel.h"

#include "app/AppModel.h"
#include "app/ProtectionStatusLine.h"

namespace kestrelane {

WindowModel::WindowModel(AppModel& model, QObject* parent)
    : PageModel(model,
                {PublishedValue::destination, PublishedValue::editorError,
                 PublishedValue::protectionError, PublishedValue::blockingSessions,
                 PublishedValue::selectedTask, PublishedValue::waitingForDataFile},
                parent) {}

ProtectionStatusLine WindowModel::statusLine() const {
    return protectionStatusLine(model().protectionError(), model().blockingSessions(),
                                model().waitingForDataFile());
}

} // namespace kestrelane
