// kestrelanectl: one agent command from standard input, one JSON response line
// on standard output. Takes no arguments; writes to standard error only why it
// refused to run on a state file it cannot use.

#include "cli/AgentTool.h"
#include "core/blocking/HostsHelperLocation.h"
#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/store/DataLocations.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

using namespace kestrelane;

// All of standard input, or none when it exceeds the limit (reading stops there,
// so an endless stream cannot exhaust memory).
std::optional<std::string> readStandardInput() {
    std::string input;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (count == 0) {
            return input;
        }
        if (input.size() + static_cast<std::size_t>(count) > maximumAgentInputBytes) {
            return std::nullopt;
        }
        input.append(buffer, static_cast<std::size_t>(count));
    }
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // nobody is reading; there is nowhere else to say so
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

} // namespace

int main() {
    // A reader that goes away must not kill the tool halfway through a save,
    // nor may a file-size limit (ulimit -f): the write fails instead, and the
    // tool answers with the failure.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    const auto input = readStandardInput();
    if (!input) {
        writeAll(STDOUT_FILENO, invalidEnvelopeLine());
        return invalidEnvelopeExitStatus;
    }
    AgentToolRun run;
    try {
        auto runner = std::make_shared<LinuxPrivilegedCommandRunner>(hostsHelperForThisProgram(),
                                                                     "/usr/bin/pkexec");
        const EnvironmentLookup environment = processEnvironment();
        run = runAgentTool(
            *input,
            AgentToolSetup{.dataFolder = dataFolder(environment),
                           .hostsFile = std::filesystem::path(systemHostsFile),
                           .runner = std::move(runner),
                           .calendar = [environment] { return Calendar::current(environment); },
                           .now = Instant::now()});
    } catch (const std::exception&) {
        run = {invalidEnvelopeLine(), invalidEnvelopeExitStatus};
    }
    writeAll(STDERR_FILENO, run.diagnostics);
    writeAll(STDOUT_FILENO, run.output);
    return run.exitStatus;
}
