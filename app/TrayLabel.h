#pragma once

#include <string>
#include <string_view>

namespace kestrelane {

// What the tray's icon shows: a shield, filled and green while protection is
// active; the focused time of the task in focus, else the running session's
// countdown, else what stands while websites are blocked without a session,
// else no text; and, since Linux trays show no text beside an icon, a tooltip
// that says what is going on.
struct TrayLabel {
    bool protectionActive = false;
    std::string text;
    // The app's name, then a line for the task in focus ("Write report
    // (paused): 01:11 focused") and one for a running session ("24:54
    // remaining · Blocking active"), or one that says that websites are still
    // blocked without a session.
    std::string tooltip = "Kestrelane";

    std::string_view symbol() const { return protectionActive ? "shield.fill" : "shield"; }

    bool operator==(const TrayLabel&) const = default;
};

} // namespace kestrelane
