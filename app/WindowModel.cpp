/*
 * Exposes what the main window shows around its page, reading each value from the application
 * model when asked. Instead of overriding shown(), the constructor hands PageModel a fixed set of
 * published values to follow. Only the start-afresh confirmation depends on there being a data
 * file problem.
 */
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

std::optional<Destination> WindowModel::destination() const {
    return model().published().destination();
}

Destination WindowModel::page() const {
    // With no row selected, Today is still shown.
    return destination().value_or(Destination::today);
}

ProtectionStatusLine WindowModel::statusLine() const {
    return statusLineOf(model());
}

std::optional<DataNotice> WindowModel::dataNotice() const {
    return dataNoticeOf(model().published().dataFileProblem());
}

const std::optional<std::string>& WindowModel::error() const {
    return model().published().editorError();
}

std::optional<StartAfreshConfirmation> WindowModel::startAfreshConfirmation() const {
    const auto& problem = model().published().dataFileProblem();
    if (!problem) {
        return std::nullopt;
    }
    // The name is qualified so that the free function of the same name is called rather than this
    // member.
    return kestrelane::startAfreshConfirmation(*problem);
}

} // namespace kestrelane
