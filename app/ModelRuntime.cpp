#include "app/ModelRuntime.h"

#include "app/CurrentDayFollowing.h"
#include "app/DataFileProblem.h"
#include "app/DataFileWait.h"
#include "core/store/LocalStoreError.h"

namespace kestrelane {

ModelRuntime::ModelRuntime(QObject& context, std::unique_ptr<CoreThread> core,
                           AppServices* services, Clock clock, const Calendar& calendar,
                           std::optional<std::string> storageError)
    : context_(context), core_(std::move(core)), services_(services), clock_(std::move(clock)),
      calendar_(calendar), planningCalendar_(calendar.withFirstWeekday(Calendar::monday)),
      storageError_(std::move(storageError)), dateText_(calendar) {}

ModelRuntime::~ModelRuntime() {
    if (core_) {
        AppServices* services = services_;
        core_->run([services] {
            if (services) {
                // No report after this point: the model is going away.
                services->subscriptions.clear();
                if (services->dataFileWait) {
                    services->dataFileWait->listen({});
                }
            }
            delete services;
        });
        core_.reset();
    }
}

Instant ModelRuntime::advanceClock() {
    const Instant now = clock_();
    followCurrentDay(*state_, now, calendar_, planningCalendar_);
    state_->setNow(now);
    return now;
}

bool ModelRuntime::refuses(ActionNeeds needs) {
    if (needs == ActionNeeds::dataFolder) {
        // Offered only by a status line that the hosts file's engine made,
        // which needs the data folder: nothing to tell.
        return !hasStorage();
    }
    if (storageError_) {
        state_->setEditorError(storageError_);
        return true;
    }
    if (state_->waitingForDataFile() && !state_->tasksLoaded()) {
        // Nothing has been read yet that an action could change.
        state_->setEditorError(std::string(LocalStoreError::lockBusyMessage));
        return true;
    }
    if (needs == ActionNeeds::data) {
        if (const auto& problem = state_->dataFileProblem()) {
            state_->setEditorError(refusalText(*problem, dateText_));
            return true;
        }
    }
    return false;
}

} // namespace kestrelane
