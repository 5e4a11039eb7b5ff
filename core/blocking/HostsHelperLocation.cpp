/*
 * Finds the root helper's path: the configured install path when a regular file is there, else a
 * build-tree copy beside the running program's folder, else the install path again.
 */
#include "core/blocking/HostsHelperLocation.h"

#include <system_error>

namespace kestrelane {

namespace fs = std::filesystem;

fs::path installedHostsHelperPath() {
    return KESTRELANE_HELPER_INSTALL_PATH;
}

fs::path locateHostsHelper(const fs::path& executable, const fs::path& installed) {
    std::error_code error;
    if (fs::is_regular_file(installed, error)) {
        return installed;
    }
    const fs::path buildTree = executable.parent_path() / ".." / "helper" / hostsHelperName;
    if (!executable.empty() && fs::is_regular_file(buildTree, error)) {
        return buildTree.lexically_normal();
    }
    return installed;
}

fs::path hostsHelperForThisProgram() {
    std::error_code error;
    // When /proc/self/exe cannot be read, an empty path skips the build-tree search.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return locateHostsHelper(error ? fs::path() : executable, installedHostsHelperPath());
}

} // namespace kestrelane
