#pragma once

#include "tests/testing/TemporaryDirectory.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kestrelane::testing {

// Runs `body` with this process's standard output going to a file in `dir`,
// and returns what reached it.
template <class Body>
std::string capturingOurStandardOutput(const TemporaryDirectory& dir, Body body) {
    std::fflush(stdout);
    const auto path = dir / "our-stdout";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    body();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return readTextFile(path);
}

} // namespace kestrelane::testing
