#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrelane {

// The largest hosts text that Kestrelane writes, the same for the engine and
// the root helper. Published block lists run to a few hundred thousand lines
// (5 to 10 MB); these leave room for many times that, while keeping what the
// helper holds in memory bounded: it reads at most this much of its input and
// of the current file. Every name lookup on the machine reads the whole file,
// which is why there is a limit at all.
inline constexpr std::size_t maximumHostsBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t maximumHostsLines = 2'000'000;

// Whether `text` is larger than the limits allow. Linear, without allocating.
bool exceedsHostsFileLimits(std::string_view text);

// Why a text beyond the limits is refused; nothing has been written then.
std::string hostsTextTooLargeMessage();

} // namespace kestrelane
