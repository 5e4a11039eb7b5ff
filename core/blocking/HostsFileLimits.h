#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrelane {

class HostsDocument;

// How large a hosts file Kestrelane writes, the same for the engine and the
// root helper. Published block lists run to a few hundred thousand lines (5 to
// 10 MB); these leave room for many times that, while keeping what the helper
// holds in memory bounded. Every name lookup on the machine reads the whole
// file, which is why there is a limit at all.
//
// The limits apply to the administrator's own text (everything outside
// Kestrelane's block) and, separately, to what the block adds to it (its
// lines and the line break before it), so that a file just within the limits
// can still take a block.
inline constexpr std::size_t maximumHostsBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t maximumHostsLines = 2'000'000;
// The largest whole text: the administrator's and the block's parts, each at
// its limit. The helper reads at most this much of its input and of a file.
inline constexpr std::size_t maximumHostsTextBytes = 2 * maximumHostsBytes;

// Whether `text` is larger than the limits allow, as a whole. Linear, without
// allocating.
bool exceedsHostsFileLimits(std::string_view text);

// Which part of a hosts text is beyond the limits.
enum class HostsSizeExcess {
    none,
    ownText, // the text outside the block
    block,   // what the block adds
};

// Measures both parts of `document` against the limits. Linear. Throws
// HostsDocumentError.
HostsSizeExcess hostsSizeExcess(const HostsDocument& document);

// Why a change is refused, nothing having been written: the administrator's
// own text of `file` is too large; the block for the sites asked is too large;
// the text handed to the helper is larger than any text it writes.
std::string hostsFileTooLargeMessage(const std::filesystem::path& file);
std::string hostsBlockTooLargeMessage();
std::string hostsTextTooLargeMessage();

} // namespace kestrelane
