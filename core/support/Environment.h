#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// Looks up one environment variable: its value (possibly empty), or none when
// it is unset. Passed in so that nothing reads the process environment behind
// the caller's back, and tests can give any variables without setenv.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

} // namespace kestrelane
