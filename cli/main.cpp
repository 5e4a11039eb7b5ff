// kestrelanectl: one agent command from standard input, one JSON response line
// on standard output. Takes no arguments; writes to standard error only why it
// refused to run on a state file it cannot use, or why its answer was lost.

#include "cli/AgentTool.h"
#include "core/blocking/HostsHelperLocation.h"
#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/store/DataLocations.h"
#include "core/support/Error.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

// Writes all of `text`; the errno of a failure, or 0.
int writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

// A standard stream the tool was started without is opened on /dev/null for
// reading only: no file the tool opens (the state file, its lock) can take
// its number and receive the answer, and writing the answer there fails, so
// that its loss is reported.
void holdClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

// The answer is on its way; a failure to hand it over is the agent's to know,
// as a status of its own and, where standard error works, in words.
int answer(const AgentToolRun& run) {
    writeAll(STDERR_FILENO, run.diagnostics);
    int error = writeAll(STDOUT_FILENO, run.output);
    // A file system may report a failed write only when the file is closed.
    if (error == 0 && ::close(STDOUT_FILENO) != 0 && errno != EINTR) {
        error = errno;
    }
    if (error == 0) {
        return run.exitStatus;
    }
    writeAll(STDERR_FILENO, "kestrelanectl: the answer could not be written to standard output (" +
                                describeErrno(error) +
                                "). The command may have been carried out: read the data again "
                                "before repeating it.\n");
    return answerLostExitStatus;
}

} // namespace

int main() {
    // A reader that goes away must not kill the tool, halfway through a save
    // or as it answers, nor may a file-size limit (ulimit -f): the write fails
    // instead, and the tool answers with the failure, or exits with
    // answerLostExitStatus when the answer itself cannot be written.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    holdClosedStandardStreams();

    const auto input = readStandardInput();
    if (!input) {
        return answer({invalidEnvelopeLine(), invalidEnvelopeExitStatus, {}});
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
    return answer(run);
}
