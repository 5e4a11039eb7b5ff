#pragma once

#include <optional>
#include <string_view>

namespace kestrelane {

// How the pairing connection stands, as the cloud transport last saw it.
enum class PairingState { paired, waitingForICloud, offline, schemaUnsupported, permissionDenied };

std::string_view text(PairingState state);
std::optional<PairingState> parsePairingState(std::string_view text);

} // namespace kestrelane
