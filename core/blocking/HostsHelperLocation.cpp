#include "HostsHelperLocation.h"

#include <system_error>

namespace kestrelane {

namespace fs = std::filesystem;

std::optional<fs::path> locateHostsHelper(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    const fs::path candidates[] = {
        folder / ".." / "libexec" / "kestrelane" / hostsHelperName,
        folder / ".." / "helper" / hostsHelperName,
    };
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

std::optional<fs::path> locateHostsHelperForThisProgram() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return locateHostsHelper(executable);
}

} // namespace kestrelane
