#pragma once

#include "app/SessionEngineState.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

class AppModel;
class DateText;
struct DataFileProblem;

// How the protection status line reads (the sidebar colours its circle by
// it: red while the data file cannot be used, orange while waiting or
// needing attention, green when active, secondary when ready).
enum class ProtectionLevel { dataFileProblem, waiting, needsAttention, active, ready };

// An action the status line offers: a way back while the data file is
// missing or cannot be read, or the removal of a block no session holds.
enum class DataFileAction {
    saveShownData,            // BackupActions::saveShownData()
    restoreLatestStateBackup, // BackupActions::restoreLatestStateBackup()
    restoreBackup,            // the Data Safety page's "Restore Backup…"
    startAfresh,              // BackupActions::startAfresh(), once the user confirms
    removeBlock,              // BlockingActions::removeLeftoverBlock()
};

struct StatusLineAction {
    DataFileAction action;
    QString label;

    bool operator==(const StatusLineAction&) const = default;
};

// What the protection status line shows.
struct ProtectionStatusLine {
    ProtectionLevel level = ProtectionLevel::ready;
    QString caption;
    // The error text and "Reapply protection" show only when this holds one.
    std::optional<QString> error;
    // A note under the caption, without the button.
    std::optional<QString> note;
    // The buttons under the note, in order.
    std::vector<StatusLineAction> actions;

    bool operator==(const ProtectionStatusLine&) const = default;
};

// While the model waits for the state file, it reads "Waiting for the data
// file…" with a note that names who holds it. While the session's block is
// being written, or awaited from the other program, it says so, with a note
// that the websites are not blocked yet. Otherwise an error (whatever the
// engine reports) reads "Protection needs attention" with the error, as does
// a session whose block is not in force without one (never "Ready" beside a
// countdown that blocks nothing). A block in the hosts file while no session
// runs reads "Websites still blocked" and offers "Remove Block" (never
// "Ready" while websites are blocked). An active engine reads "Blocking
// active", and anything else "Ready".
ProtectionStatusLine protectionStatusLine(const std::optional<std::string>& protectionError,
                                          const SessionEngineState& sessions,
                                          bool waitingForDataFile = false);

// A state file that is missing or cannot be read: what is wrong, the file,
// the way back and the buttons for it. Comes before everything else: until
// the user chooses, nothing is saved, protection included.
ProtectionStatusLine dataFileStatusLine(const DataFileProblem& problem, const DateText& dates);

// The line for the model as it is now.
ProtectionStatusLine statusLineOf(const AppModel& model);

} // namespace kestrelane
