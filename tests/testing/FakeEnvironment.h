#pragma once

#include "core/support/Environment.h"

#include <map>
#include <string>

namespace kestrelane::testing {

// An environment of the given variables only, so that nothing reads the test
// process's own (and no test needs setenv).
inline EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto it = variables.find(std::string(name));
        if (it == variables.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

} // namespace kestrelane::testing
