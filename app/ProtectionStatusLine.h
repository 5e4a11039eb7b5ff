#pragma once

#include "blocking/ProtectionStatus.h"

#include <QString>
#include <optional>
#include <string>

namespace kestrelane {

// How the protection status line reads (the sidebar colours its circle by
// it: orange, green, secondary).
enum class ProtectionLevel { needsAttention, active, ready };

// What the protection status line shows.
struct ProtectionStatusLine {
    ProtectionLevel level = ProtectionLevel::ready;
    QString caption;
    // The error text and "Reapply protection" show only when this holds one.
    std::optional<QString> error;

    bool operator==(const ProtectionStatusLine&) const = default;
};

// An error (whatever the engine reports) reads "Protection needs attention"
// with the error; otherwise an active engine reads "Blocking active", and
// anything else "Ready".
ProtectionStatusLine protectionStatusLine(const std::optional<std::string>& protectionError,
                                          ProtectionStatus status);

} // namespace kestrelane
