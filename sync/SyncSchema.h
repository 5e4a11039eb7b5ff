#pragma once

#include <cstdint>

namespace kestrelane {

// The schema version every sync record carries and the only one this device
// reads back from a peer.
inline constexpr std::int64_t focusSyncSchemaVersion = 1;

} // namespace kestrelane
