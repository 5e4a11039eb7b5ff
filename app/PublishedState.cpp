#include "app/PublishedState.h"

#include "app/CoreThread.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"

namespace kestrelane {

PublishedState::PublishedState(Published published, CoreThread* core, Initial initial)
    : published_(std::move(published)), core_(core), taskSnapshot_(PersistedState::initial()),
      selectedDay_(initial.today), selectedTask_(std::make_unique<std::optional<FocusTask>>()),
      reviewDate_(initial.now), now_(initial.now), tasksLoaded_(initial.tasksLoaded),
      blockingSessions_(std::move(initial.blockingSessions)) {}

PublishedState::~PublishedState() = default;

const std::optional<FocusTask>& PublishedState::selectedTask() const {
    return *selectedTask_;
}

namespace {

template <class T>
bool same(const T& shown, const T& value) {
    return shown == value;
}

// A snapshot is the same when it is the same document at the same revision;
// comparing two documents' contents would cost more than the pages' refresh
// it could spare.
bool same(const TaskStoreSnapshot& shown, const TaskStoreSnapshot& value) {
    return shown.state == value.state && shown.revision == value.revision;
}

} // namespace

template <class T>
void PublishedState::publish(T& field, T value, PublishedValue which) {
    if (same(field, value)) {
        return;
    }
    field = std::move(value);
    published_(which);
}

void PublishedState::setTaskSnapshot(TaskStoreSnapshot value) {
    tasksLoaded_ = true;
    SharedDocument previous = taskSnapshot_.state;
    publish(taskSnapshot_, std::move(value), PublishedValue::taskSnapshot);
    if (core_ && previous != taskSnapshot_.state) {
        // A replaced document is freed where documents are made: the GUI
        // thread is spared the work, and the core thread's allocator gets its
        // memory back for the next read instead of faulting in fresh pages.
        core_->run([document = std::move(previous)]() mutable { document.reset(); });
    }
}
void PublishedState::setDestination(std::optional<Destination> value) {
    publish(destination_, value, PublishedValue::destination);
}
void PublishedState::setSelectedDay(LocalDay value) {
    publish(selectedDay_, value, PublishedValue::selectedDay);
}
void PublishedState::setQuickTitle(std::string value) {
    publish(quickTitle_, std::move(value), PublishedValue::quickTitle);
}
void PublishedState::setSelectedTask(std::optional<FocusTask> value) {
    ++selectionCount_;
    publish(*selectedTask_, std::move(value), PublishedValue::selectedTask);
}
void PublishedState::setDurationChoice(DurationChoice value) {
    publish(durationChoice_, value, PublishedValue::durationChoice);
}
void PublishedState::setCustomMinutes(std::int64_t value) {
    publish(customMinutes_, value, PublishedValue::customMinutes);
}
void PublishedState::setSelectedMode(SessionMode value) {
    publish(selectedMode_, value, PublishedValue::selectedMode);
}
void PublishedState::setSelectedGroupID(std::optional<Uuid> value) {
    publish(selectedGroupID_, value, PublishedValue::selectedGroupID);
}
void PublishedState::setDomainInput(std::string value) {
    publish(domainInput_, std::move(value), PublishedValue::domainInput);
}
void PublishedState::setEditorError(std::optional<std::string> value) {
    publish(editorError_, std::move(value), PublishedValue::editorError);
}
void PublishedState::setReminderWarning(std::optional<std::string> value) {
    publish(reminderWarning_, std::move(value), PublishedValue::reminderWarning);
}
void PublishedState::setReviewDate(Instant value) {
    publish(reviewDate_, value, PublishedValue::reviewDate);
}
void PublishedState::setNow(Instant value) {
    publish(now_, value, PublishedValue::now);
}
void PublishedState::setProtectionError(std::optional<std::string> value) {
    publish(protectionError_, std::move(value), PublishedValue::protectionError);
}
void PublishedState::setPairedDeviceProtection(
    std::map<std::string, DeviceProtectionStatus> value) {
    publish(pairedDeviceProtection_, std::move(value), PublishedValue::pairedDeviceProtection);
}
void PublishedState::setPairedDevices(std::vector<PairedDevice> value) {
    publish(pairedDevices_, std::move(value), PublishedValue::pairedDevices);
}
void PublishedState::setPairingState(PairingState value) {
    publish(pairingState_, value, PublishedValue::pairingState);
}
void PublishedState::setBackupStatus(BackupStatus value) {
    publish(backupStatus_, std::move(value), PublishedValue::backupStatus);
}
void PublishedState::setBlockingSessions(SessionEngineState value) {
    publish(blockingSessions_, std::move(value), PublishedValue::blockingSessions);
}
void PublishedState::setWaitingForDataFile(bool value) {
    publish(waitingForDataFile_, value, PublishedValue::waitingForDataFile);
}
void PublishedState::setDataFileProblem(std::optional<DataFileProblem> value) {
    publish(dataFileProblem_, std::move(value), PublishedValue::dataFileProblem);
}

} // namespace kestrelane
