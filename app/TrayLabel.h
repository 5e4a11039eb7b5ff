#pragma once

#include <string>
#include <string_view>

namespace kestrelane {

// What the tray's icon shows: a shield, filled and green while protection is
// active; and the focused time of the task in focus, else the running
// session's countdown, else what stands while websites are blocked without a
// session, else no text.
struct TrayLabel {
    bool protectionActive = false;
    std::string text;

    std::string_view symbol() const { return protectionActive ? "shield.fill" : "shield"; }
    // What the icon says when pointed at: its text, or the app's name.
    std::string tooltip() const { return text.empty() ? "Kestrelane" : text; }

    bool operator==(const TrayLabel&) const = default;
};

} // namespace kestrelane
