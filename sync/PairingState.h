#pragma once

#include "core/support/EnumText.h"

namespace kestrelane {

// How the pairing connection stands, as the cloud transport last saw it.
enum class PairingState { paired, waitingForICloud, offline, schemaUnsupported, permissionDenied };

template <>
struct EnumTexts<PairingState> {
    static constexpr std::array<std::string_view, 5> texts{"paired", "waitingForICloud", "offline",
                                                           "schemaUnsupported", "permissionDenied"};
};

} // namespace kestrelane
