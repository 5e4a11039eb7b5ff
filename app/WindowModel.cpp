#include "app/WindowModel.h"

#include "app/AppModel.h"
#include "app/DataFileProblem.h"
#include "app/ProtectionStatusLine.h"
#include "app/PublishedState.h"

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

std::optional<DataNotice> WindowModel::dataNotice() const {
    return dataNoticeOf(model().published().dataFileProblem());
}

} // namespace kestrelane
