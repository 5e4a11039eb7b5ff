/*
 * Reads the source text, capped at maximumHostsTextBytes, and installs it over the destination
 * through the helper's installHostsText, owned by the current user.
 */
#include "tests/helper/InProcessHelperRunner.h"

#include "core/support/Files.h"
#include "helper/HostsHelper.h"

#include <unistd.h>

namespace kestrelane::testing {

void InProcessHelperRunner::replace(const std::filesystem::path& source,
                                    const std::filesystem::path& destination) {
    // Counted before the try, so failed attempts count too.
    ++calls_;
    try {
        helper::installHostsText(destination, readFile(source, maximumHostsTextBytes),
                                 helper::FileOwner{::getuid(), ::getgid()});
    } catch (const Error& error) {
        // Any Error from reading or installing becomes writeFailed carrying its message.
        throw BlockingError::writeFailed(error.message());
    }
}

} // namespace kestrelane::testing
