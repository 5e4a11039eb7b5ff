#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrelane {

// The one file the root helper writes; it takes no destination of its own.
inline constexpr std::string_view systemHostsFile = "/etc/hosts";
inline constexpr std::string_view hostsHelperName = "kestrelane-hosts-helper";

// Where a program finds the root helper, relative to the program's own file
// (`executable`, normally /proc/self/exe resolved), first match wins:
//   1. installed:  <prefix>/bin/<program>   -> <prefix>/libexec/kestrelane/kestrelane-hosts-helper
//   2. build tree: <build>/<folder>/<program> -> <build>/helper/kestrelane-hosts-helper
//      (build/<preset>/cli/kestrelanectl and build/<preset>/app/... both find
//      build/<preset>/helper/kestrelane-hosts-helper)
// None when neither exists as a regular file.
std::optional<std::filesystem::path> locateHostsHelper(const std::filesystem::path& executable);

// locateHostsHelper() for the running program; none when /proc/self/exe
// cannot be read.
std::optional<std::filesystem::path> locateHostsHelperForThisProgram();

} // namespace kestrelane
