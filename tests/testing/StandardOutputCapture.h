#pragma once

#include "core/support/FileDescriptor.h"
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
    const FileDescriptor saved(::dup(STDOUT_FILENO));
    {
        const FileDescriptor file(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ::dup2(file.get(), STDOUT_FILENO);
    }
    body();
    std::fflush(stdout);
    ::dup2(saved.get(), STDOUT_FILENO);
    return readTextFile(path);
}

} // namespace kestrelane::testing
