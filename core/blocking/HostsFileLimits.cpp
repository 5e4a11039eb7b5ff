#include "HostsFileLimits.h"

#include <algorithm>

namespace kestrelane {

bool exceedsHostsFileLimits(std::string_view text) {
    if (text.size() > maximumHostsBytes) {
        return true;
    }
    // Line breaks are counted a block at a time, the block's in one byte,
    // which the compiler turns into vector instructions.
    constexpr std::size_t block = 255;
    std::size_t breaks = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.size(), at + block);
        unsigned char inBlock = 0;
        for (; at < end; ++at) {
            inBlock += text[at] == '\n' ? 1 : 0;
        }
        breaks += inBlock;
    }
    const std::size_t lines = breaks + (text.empty() || text.back() == '\n' ? 0 : 1);
    return lines > maximumHostsLines;
}

static_assert(maximumHostsBytes == std::size_t{64} * 1024 * 1024 && maximumHostsLines == 2'000'000,
              "the message names the limits");

std::string hostsTextTooLargeMessage() {
    return "The new hosts text is too large (more than 64 MiB or 2,000,000 lines); the hosts "
           "file was left unchanged.";
}

} // namespace kestrelane
