#pragma once

#include <filesystem>
#include <string_view>

namespace kestrelane {

// The one file the root helper writes; it takes no destination of its own.
inline constexpr std::string_view systemHostsFile = "/etc/hosts";
inline constexpr std::string_view hostsHelperName = "kestrelane-hosts-helper";

// Where the helper is installed (<prefix>/libexec/kestrelane/...), fixed when
// the build was configured; the polkit action names the same path.
std::filesystem::path installedHostsHelperPath();

// The root helper for a program (`executable`, normally /proc/self/exe
// resolved), first match wins:
//   1. `installed`, when it exists as a regular file;
//   2. in a build tree, <build>/helper/kestrelane-hosts-helper beside the
//      program's folder (build/<preset>/cli/kestrelanectl and
//      build/<preset>/app/... both find build/<preset>/helper/...);
//   3. otherwise `installed`, so that the refusal names where it belongs.
// The runner starts whichever is found only when nobody but root can change it.
std::filesystem::path locateHostsHelper(const std::filesystem::path& executable,
                                        const std::filesystem::path& installed);

// locateHostsHelper() for the running program and the installed path.
std::filesystem::path hostsHelperForThisProgram();

} // namespace kestrelane
