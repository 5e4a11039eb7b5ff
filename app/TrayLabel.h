#pragma once

#include <string>
#include <string_view>

namespace kestrelane {

// What the menu-bar label shows: "shield.fill" while protection is active,
// else "shield"; and the focused time of the task in focus, else the running
// session's countdown, else no text.
struct TrayLabel {
    std::string_view symbol;
    std::string text;

    bool operator==(const TrayLabel&) const = default;
};

} // namespace kestrelane
