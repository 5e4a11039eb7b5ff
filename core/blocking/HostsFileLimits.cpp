#include "HostsFileLimits.h"

#include <cstring>

namespace kestrelane {

bool exceedsHostsFileLimits(std::string_view text) {
    if (text.size() > maximumHostsBytes) {
        return true;
    }
    // Line by line with memchr, which finds a break many bytes at a time.
    std::size_t lines = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end) {
        if (++lines > maximumHostsLines) {
            return true;
        }
        const void* lineBreak = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        at = lineBreak ? static_cast<const char*>(lineBreak) + 1 : end;
    }
    return false;
}

static_assert(maximumHostsBytes == std::size_t{64} * 1024 * 1024 && maximumHostsLines == 2'000'000,
              "the message names the limits");

std::string hostsTextTooLargeMessage() {
    return "The new hosts text is too large (more than 64 MiB or 2,000,000 lines); the hosts "
           "file was left unchanged.";
}

} // namespace kestrelane
