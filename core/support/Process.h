#pragma once

#include "core/support/Error.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

// One child process started from an argument list: no shell, no search of
// PATH, nothing the caller passes is ever interpreted as a command line.
struct ProcessRequest {
    enum class Output { discard, capture };

    // Absolute path of the program; it is also the child's argv[0].
    std::filesystem::path program;
    // argv[1...].
    std::vector<std::string> arguments;
    // The child's whole environment ("NAME=value" entries); none inherits the
    // caller's environment.
    std::optional<std::vector<std::string>> environment;
    // Fed to the child's standard input, which is closed afterwards.
    std::string standardInput;
    // Discarded output goes to /dev/null, so it can never reach the caller's
    // own standard output or error.
    Output standardOutput = Output::discard;
    Output standardError = Output::capture;
    // After this long the child is killed and the result says so; none waits
    // as long as the child runs.
    std::optional<std::chrono::milliseconds> timeLimit;
    // Captured output beyond this many bytes is read and dropped.
    std::size_t captureLimit = 1024 * 1024;
    // Starts the child in a session of its own, without a controlling
    // terminal, so that signals sent to the caller's terminal or process
    // group (Ctrl-C) never reach it.
    bool newSession = false;
};

struct ProcessResult {
    // The exit status; none when a signal ended the child.
    std::optional<int> exitCode;
    // The signal that ended the child, or 0.
    int terminatingSignal = 0;
    bool timedOut = false;
    std::string standardOutput;
    std::string standardError;

    bool succeeded() const { return exitCode == 0; }
};

// Starts the program, feeds its standard input while reading its captured
// output (so neither side can block the other on a full pipe), reads the
// output to its end, then waits for the child. A child that cannot be started
// is a SystemError. The calling thread blocks throughout; SIGPIPE is held off
// while it writes to the child.
ProcessResult runProcess(const ProcessRequest& request);

} // namespace kestrelane
