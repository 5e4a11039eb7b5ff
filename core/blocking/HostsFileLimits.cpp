#include "HostsFileLimits.h"

#include <algorithm>

namespace kestrelane {

bool exceedsHostsFileLimits(std::string_view text) {
    if (text.size() > maximumHostsBytes) {
        return true;
    }
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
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
