#pragma once

#include "app/SessionEngineState.h"

#include <QString>
#include <optional>
#include <string>

namespace kestrelane {

// How the protection status line reads (the sidebar colours its circle by
// it: orange while waiting or needing attention, green when active,
// secondary when ready).
enum class ProtectionLevel { waiting, needsAttention, active, ready };

// What the protection status line shows.
struct ProtectionStatusLine {
    ProtectionLevel level = ProtectionLevel::ready;
    QString caption;
    // The error text and "Reapply protection" show only when this holds one.
    std::optional<QString> error;
    // A note under the caption, without the button.
    std::optional<QString> note;

    bool operator==(const ProtectionStatusLine&) const = default;
};

// While the model waits for the state file, it reads "Waiting for the data
// file…" with a note that names who holds it. While the session's block is
// being written, or awaited from the other program, it says so, with a note
// that the websites are not blocked yet. Otherwise an error (whatever the
// engine reports) reads "Protection needs attention" with the error, as does
// a session whose block is not in force without one (never "Ready" beside a
// countdown that blocks nothing); an active engine reads "Blocking active",
// and anything else "Ready".
ProtectionStatusLine protectionStatusLine(const std::optional<std::string>& protectionError,
                                          const SessionEngineState& sessions,
                                          bool waitingForDataFile = false);

} // namespace kestrelane
