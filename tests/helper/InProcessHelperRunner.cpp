#include "InProcessHelperRunner.h"

#include "HostsHelper.h"
#include "support/Files.h"

#include <unistd.h>

namespace kestrelane::testing {

void InProcessHelperRunner::replace(const std::filesystem::path& source,
                                    const std::filesystem::path& destination) {
    ++calls_;
    try {
        helper::installHostsText(destination, readFile(source, maximumHostsTextBytes),
                                 helper::FileOwner{::getuid(), ::getgid()});
    } catch (const Error& error) {
        throw BlockingError::writeFailed(error.message());
    }
}

} // namespace kestrelane::testing
