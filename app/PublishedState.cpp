#include "PublishedState.h"

#include "AppModel.h"
#include "CoreThread.h"
#include "model/FocusTask.h"
#include "model/PersistedState.h"

namespace kestrelane {

PublishedState::PublishedState(AppModel& model, CoreThread* core, Initial initial)
    : model_(model), core_(core), taskSnapshot_(PersistedState::initial()),
      selectedDay_(initial.today), selectedTask_(std::make_unique<std::optional<FocusTask>>()),
      reviewDate_(initial.now), now_(initial.now), tasksLoaded_(initial.tasksLoaded),
      blockingSessions_(std::move(initial.blockingSessions)) {}

PublishedState::~PublishedState() = default;

const std::optional<FocusTask>& PublishedState::selectedTask() const {
    return *selectedTask_;
}

template <class T>
void PublishedState::publish(T& field, T value, void (AppModel::*signal)()) {
    field = std::move(value);
    emit(model_.*signal)();
    emit model_.changed();
}

void PublishedState::setTaskSnapshot(TaskStoreSnapshot value) {
    tasksLoaded_ = true;
    std::shared_ptr<const PersistedState> previous = taskSnapshot_.state;
    publish(taskSnapshot_, std::move(value), &AppModel::taskSnapshotChanged);
    if (core_ && previous != taskSnapshot_.state) {
        // A replaced document is freed where documents are made: the GUI
        // thread is spared the work, and the core thread's allocator gets its
        // memory back for the next read instead of faulting in fresh pages.
        core_->run([document = std::move(previous)]() mutable { document.reset(); });
    }
}
void PublishedState::setDestination(std::optional<Destination> value) {
    publish(destination_, value, &AppModel::destinationChanged);
}
void PublishedState::setSelectedDay(LocalDay value) {
    publish(selectedDay_, value, &AppModel::selectedDayChanged);
}
void PublishedState::setQuickTitle(std::string value) {
    publish(quickTitle_, std::move(value), &AppModel::quickTitleChanged);
}
void PublishedState::setSelectedTask(std::optional<FocusTask> value) {
    publish(*selectedTask_, std::move(value), &AppModel::selectedTaskChanged);
}
void PublishedState::setDurationChoice(DurationChoice value) {
    publish(durationChoice_, value, &AppModel::durationChoiceChanged);
}
void PublishedState::setCustomMinutes(std::int64_t value) {
    publish(customMinutes_, value, &AppModel::customMinutesChanged);
}
void PublishedState::setSelectedMode(SessionMode value) {
    publish(selectedMode_, value, &AppModel::selectedModeChanged);
}
void PublishedState::setSelectedGroupID(std::optional<Uuid> value) {
    publish(selectedGroupID_, value, &AppModel::selectedGroupIDChanged);
}
void PublishedState::setDomainInput(std::string value) {
    publish(domainInput_, std::move(value), &AppModel::domainInputChanged);
}
void PublishedState::setEditorError(std::optional<std::string> value) {
    publish(editorError_, std::move(value), &AppModel::editorErrorChanged);
}
void PublishedState::setReminderWarning(std::optional<std::string> value) {
    publish(reminderWarning_, std::move(value), &AppModel::reminderWarningChanged);
}
void PublishedState::setReviewDate(Instant value) {
    publish(reviewDate_, value, &AppModel::reviewDateChanged);
}
void PublishedState::setNow(Instant value) {
    publish(now_, value, &AppModel::nowChanged);
}
void PublishedState::setProtectionError(std::optional<std::string> value) {
    publish(protectionError_, std::move(value), &AppModel::protectionErrorChanged);
}
void PublishedState::setPairedDeviceProtection(
    std::map<std::string, DeviceProtectionStatus> value) {
    publish(pairedDeviceProtection_, std::move(value), &AppModel::pairedDeviceProtectionChanged);
}
void PublishedState::setPairedDevices(std::vector<PairedDevice> value) {
    publish(pairedDevices_, std::move(value), &AppModel::pairedDevicesChanged);
}
void PublishedState::setPairingState(PairingState value) {
    publish(pairingState_, value, &AppModel::pairingStateChanged);
}
void PublishedState::setBackupStatus(std::string value) {
    publish(backupStatus_, std::move(value), &AppModel::backupStatusChanged);
}
void PublishedState::setBlockingSessions(SessionEngineState value) {
    publish(blockingSessions_, std::move(value), &AppModel::blockingSessionsChanged);
}

} // namespace kestrelane
