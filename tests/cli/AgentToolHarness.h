#pragma once

#include "core/agent/AgentResponseEnvelope.h"
#include "core/model/PersistedState.h"
#include "tests/testing/TemporaryDirectory.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane::testing {

// What one run of the program left behind.
struct ToolRun {
    std::string output;
    std::string errors;
    std::optional<int> exitCode; // none when a signal ended it
    int signal = 0;
    bool timedOut = false;
};

// The real kestrelanectl, run as a child process with XDG_DATA_HOME and HOME
// inside a temporary folder of its own, so it never sees the user's data.
class AgentToolHarness {
public:
    AgentToolHarness();
    // Checks that the system's hosts file is as it was: no test may start a
    // blocking session, and CI runs as root.
    ~AgentToolHarness();

    const std::filesystem::path& root() const { return dir_.path(); }
    // Sets one variable of the program's environment (TZ=UTC and LANG=C.UTF-8
    // unless a test says otherwise).
    void setEnvironment(std::string_view name, std::string_view value);
    std::filesystem::path dataFolder() const;
    std::filesystem::path stateFile() const;
    std::filesystem::path stateBackupsFolder() const;

    // Runs the program with `input` on its standard input. `timeLimit` kills it
    // with SIGKILL once it has run that long.
    ToolRun run(std::string_view input,
                std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) const;
    // Runs it the same way through `launcher` (a program's absolute path and
    // its arguments, followed by the tool's path), such as prlimit with a
    // limit.
    ToolRun runThrough(const std::vector<std::string>& launcher, std::string_view input) const;

    // Runs a command that the service must answer: exit status 0 and nothing on
    // standard error are checked (as test failures), and the line is read back.
    AgentResponseEnvelope command(std::string_view input) const;

    // The stored document, read the way the programs read it.
    PersistedState load() const;
    void writeState(std::string_view bytes) const;
    void writeState(const PersistedState& state) const;

private:
    ToolRun runThrough(const std::vector<std::string>& launcher, std::string_view input,
                       std::optional<std::chrono::milliseconds> timeLimit) const;

    TemporaryDirectory dir_;
    std::vector<std::string> environment_;
    std::optional<std::string> systemHostsBefore_;
};

// One envelope's text: version 1, `command`, the expected revision when given
// and `payload` (a JSON object text) when not empty.
std::string envelope(std::string_view command,
                     std::optional<std::int64_t> expectedRevision = std::nullopt,
                     std::string_view payload = {});

// The tool's own refusal, byte for byte.
std::string refusalLine();

// What the program writes on standard error as it refuses to run on the state
// file of `tool` as it stands: the file's path and the reason the store gives
// for not reading it. Empty when the store reads it.
std::string stateFileRefusalErrors(const AgentToolHarness& tool);

// The error code of a response, or "" for a success.
std::string errorCode(const AgentResponseEnvelope& response);

// The names in `folder`, sorted; empty when it does not exist.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

} // namespace kestrelane::testing
