#pragma once

#include <cstdio>
#include <cstdlib>

namespace kestrelane::fuzz {

// Stops the run as a crash when a reader broke one of its promises, so that
// libFuzzer keeps the input that showed it.
inline void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "Broken promise: %s\n", promise);
        std::abort();
    }
}

} // namespace kestrelane::fuzz
