#pragma once

#include "core/blocking/BlockingEngine.h"
#include "core/support/Calendar.h"
#include "core/support/Files.h"
#include "core/support/Instant.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrelane {

// The whole of one kestrelanectl run except the process's own input and
// output, so that it can also run inside tests.
struct AgentToolSetup {
    std::filesystem::path dataFolder; // holds state.json and the "Backups" work folder
    std::filesystem::path hostsFile;
    std::shared_ptr<PrivilegedCommandRunning> runner;
    // Called once, after the state file is read: the user's calendar loads
    // its time-zone and locale data, which need not sit in memory beside a
    // large document while it is parsed.
    std::function<Calendar()> calendar;
    Instant now;
    // Watches the readings of the state file, for tests that stop the tool in
    // the middle of one; the program leaves it empty.
    std::shared_ptr<const ReadWatch> stateReadWatch;
};

struct AgentToolRun {
    std::string output; // one JSON line, ending in a newline
    int exitStatus = 0; // 0 for every answer of the command service, 64 for a refused input
    // For standard error: why the tool refused to run when the refusal line
    // cannot say it (the state file cannot be used), as one line ending in a
    // newline; empty otherwise.
    std::string diagnostics;
};

// Standard input larger than this is refused without being read further:
// no command needs more than a few kilobytes.
inline constexpr std::size_t maximumAgentInputBytes = 4 * 1024 * 1024;

inline constexpr int invalidEnvelopeExitStatus = 64;
// The answer could not be written to standard output (a closed pipe or
// stream, a full disk): the agent cannot tell what the command did.
inline constexpr int answerLostExitStatus = 74;

// The tool's own refusal line (its key order carries no meaning).
std::string invalidEnvelopeLine();

// Reads one envelope from `input`, builds the stores and engines on the state
// file, runs the command as an untrusted agent and answers with one line.
AgentToolRun runAgentTool(std::string_view input, const AgentToolSetup& setup);

} // namespace kestrelane
