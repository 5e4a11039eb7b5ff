#pragma once

#include "app/AppTypes.h"
#include "app/BackupStatus.h"
#include "app/DataFileProblem.h"
#include "app/PublishedValues.h"
#include "app/SessionEngineState.h"
#include "core/model/BlockSession.h"
#include "core/model/LocalDay.h"
#include "core/store/TaskStoreSnapshot.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"
#include "sync/DeviceProtectionStatus.h"
#include "sync/PairedDevice.h"
#include "sync/PairingState.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

class CoreThread;
struct FocusTask;

// What the pages show, published on the GUI thread. The model's parts write
// it; the views only read it, through the model.
//
// An assignment tells the owner which value it changed; one of an equal value
// tells no one. So the heartbeat, which publishes every second what it found
// (mostly what is already shown), is heard only for what moved: the clock,
// and a task document only when it is another one.
class PublishedState {
public:
    struct Initial {
        // The moment the model was made: `now`, the review date and, on the
        // calendar, the selected day.
        Instant now;
        LocalDay today;
        SessionEngineState blockingSessions;
        // True when no file will be read (the data folder cannot be found).
        bool tasksLoaded = false;
    };

    using Published = std::function<void(PublishedValue)>;

    // `published` hears of every assignment that changes its value. `core` (none without a data
    // folder) frees replaced task documents.
    PublishedState(Published published, CoreThread* core, Initial initial);
    ~PublishedState();

    PublishedState(const PublishedState&) = delete;
    PublishedState& operator=(const PublishedState&) = delete;

    const TaskStoreSnapshot& taskSnapshot() const { return taskSnapshot_; }
    const std::optional<Destination>& destination() const { return destination_; }
    const LocalDay& selectedDay() const { return selectedDay_; }
    const std::string& quickTitle() const { return quickTitle_; }
    const std::optional<FocusTask>& selectedTask() const;
    // How many times the selected task was set: a save tells by it whether
    // the editor it closes is still the one it came from.
    std::uint64_t selectionCount() const { return selectionCount_; }
    DurationChoice durationChoice() const { return durationChoice_; }
    std::int64_t customMinutes() const { return customMinutes_; }
    SessionMode selectedMode() const { return selectedMode_; }
    const std::optional<Uuid>& selectedGroupID() const { return selectedGroupID_; }
    const std::string& domainInput() const { return domainInput_; }
    const std::optional<std::string>& editorError() const { return editorError_; }
    const std::optional<std::string>& reminderWarning() const { return reminderWarning_; }
    Instant reviewDate() const { return reviewDate_; }
    Instant now() const { return now_; }
    const std::optional<std::string>& protectionError() const { return protectionError_; }
    const std::map<std::string, DeviceProtectionStatus>& pairedDeviceProtection() const {
        return pairedDeviceProtection_;
    }
    const std::vector<PairedDevice>& pairedDevices() const { return pairedDevices_; }
    PairingState pairingState() const { return pairingState_; }
    const BackupStatus& backupStatus() const { return backupStatus_; }
    bool tasksLoaded() const { return tasksLoaded_; }
    bool waitingForDataFile() const { return waitingForDataFile_; }
    const std::optional<DataFileProblem>& dataFileProblem() const { return dataFileProblem_; }
    // The session engine's published values, as last reported from the core
    // thread (groups, running session, protection status, last error).
    const SessionEngineState& blockingSessions() const { return blockingSessions_; }

    void setTaskSnapshot(TaskStoreSnapshot value);
    void setDestination(std::optional<Destination> value);
    void setSelectedDay(LocalDay value);
    void setQuickTitle(std::string value);
    void setSelectedTask(std::optional<FocusTask> value);
    void setDurationChoice(DurationChoice value);
    void setCustomMinutes(std::int64_t value);
    void setSelectedMode(SessionMode value);
    void setSelectedGroupID(std::optional<Uuid> value);
    void setDomainInput(std::string value);
    void setEditorError(std::optional<std::string> value);
    void setReminderWarning(std::optional<std::string> value);
    void setReviewDate(Instant value);
    void setNow(Instant value);
    void setProtectionError(std::optional<std::string> value);
    void setPairedDeviceProtection(std::map<std::string, DeviceProtectionStatus> value);
    void setPairedDevices(std::vector<PairedDevice> value);
    void setPairingState(PairingState value);
    void setBackupStatus(BackupStatus value);
    void setBlockingSessions(SessionEngineState value);
    void setWaitingForDataFile(bool value);
    void setDataFileProblem(std::optional<DataFileProblem> value);

private:
    template <class T>
    void publish(T& field, T value, PublishedValue which);

    Published published_;
    CoreThread* core_;

    TaskStoreSnapshot taskSnapshot_;
    std::optional<Destination> destination_ = Destination::today;
    LocalDay selectedDay_;
    std::string quickTitle_;
    // Held apart, so that this header only declares the task record; never
    // null.
    std::unique_ptr<std::optional<FocusTask>> selectedTask_;
    std::uint64_t selectionCount_ = 0;
    DurationChoice durationChoice_ = DurationChoice::twentyFive;
    std::int64_t customMinutes_ = 90;
    SessionMode selectedMode_ = SessionMode::flexible;
    std::optional<Uuid> selectedGroupID_;
    std::string domainInput_;
    std::optional<std::string> editorError_;
    std::optional<std::string> reminderWarning_;
    Instant reviewDate_;
    Instant now_;
    std::optional<std::string> protectionError_;
    std::map<std::string, DeviceProtectionStatus> pairedDeviceProtection_;
    std::vector<PairedDevice> pairedDevices_;
    PairingState pairingState_ = PairingState::waitingForICloud;
    BackupStatus backupStatus_ = BackupStatus::preparing();
    bool tasksLoaded_ = false;
    SessionEngineState blockingSessions_;
    bool waitingForDataFile_ = false;
    std::optional<DataFileProblem> dataFileProblem_;
};

} // namespace kestrelane
