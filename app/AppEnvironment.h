#pragma once

#include "core/blocking/BlockingEngine.h"
#include "core/planning/ReminderScheduling.h"
#include "core/store/DataLocations.h"
#include "core/store/LockWait.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrelane {

class LoopSleeper;
class StateFileOpening;

// The current instant. Production reads the system clock; tests set it.
using Clock = std::function<Instant()>;

// Everything the app's composition takes from the outside world.
// AppModel::liveEnvironment() and live() fill it with the production pieces;
// tests give temporary folders and fakes.
struct AppEnvironment {
    // Where the data lives; none when the folders cannot be worked out (no
    // home folder), in which case `locationsError` says why and nothing on
    // disk is touched.
    std::optional<DataLocations> locations;
    std::string locationsError;

    std::filesystem::path hostsFile = "/etc/hosts";
    // Writes the hosts file with the administrator's approval.
    std::shared_ptr<PrivilegedCommandRunning> runner;
    // Desktop notifications for task reminders; required with `locations`.
    std::shared_ptr<ReminderScheduling> notifications;

    // The user's current calendar: the system's zone rules, and the week,
    // names and date patterns of the user's LC_TIME locale.
    Calendar calendar = Calendar::gregorianUTC();
    Clock clock = [] { return Instant::now(); };

    // After the user dismisses the administrator prompt, the heartbeat waits
    // this long before it asks again (recovery and "Reapply protection" ask at
    // once).
    double promptBackoffSeconds = 60;
    // Wakes the model when a running session is due to end, whether or not
    // the main window (and its loop) is open; none: a wait on the continuous
    // clock. Tests wake it by hand.
    std::function<std::unique_ptr<LoopSleeper>()> expiryTimer;
    // How long a change waits for the state file's lock while another program
    // holds it; tests shorten it.
    std::chrono::milliseconds dataFileWait = lockWaitBound;
    // The state file, read on the core thread since the program started (see
    // AppModel::liveEnvironment()); without it, the composition starts both.
    std::shared_ptr<StateFileOpening> stateFileOpening;
    // Whether a change of the data folder (the other program's save) asks for
    // a heartbeat at once (HeartbeatAndRecovery); otherwise the heartbeat
    // alone finds it. Tests that drive the heartbeat by hand leave it off.
    bool followDataFolder = false;
};

} // namespace kestrelane
