#include "core/blocking/LinuxPrivilegedCommandRunner.h"

#include "core/blocking/HostsHelperLocation.h"
#include "core/support/DurationText.h"
#include "core/support/Files.h"
#include "core/support/Process.h"
#include "core/support/ProtectedPath.h"
#include "core/support/Text.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

// pkexec's own exit statuses when it never ran the helper: 126 when the
// prompt it showed was dismissed, 127 when it could not ask (no polkit
// authority, no authentication agent) or the user may not be asked. The
// helper never exits with either itself.
constexpr int pkexecDismissed = 126;
constexpr int pkexecCouldNotAsk = 127;

// The first line of pkexec's message that says something ("Error executing
// command as another user: Not authorized"), without what follows it.
std::string firstLineOf(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmedWhitespace(text.substr(0, end));
        if (!line.empty()) {
            return std::string(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return {};
}

} // namespace

LinuxPrivilegedCommandRunner::LinuxPrivilegedCommandRunner(fs::path helperPath, fs::path pkexecPath,
                                                           Elevation elevation, uid_t helperOwner,
                                                           HelperTimeLimits limits)
    : helperPath_(std::move(helperPath)), pkexecPath_(std::move(pkexecPath)), elevation_(elevation),
      helperOwner_(helperOwner), limits_(limits) {}

fs::path LinuxPrivilegedCommandRunner::protectedHelper() const {
    try {
        return protectedFilePath(helperPath_, helperOwner_);
    } catch (const UnprotectedPathError& error) {
        throw BlockingError::writeFailed(
            "Install the hosts helper first with scripts/run or \"sudo cmake --install "
            "build/release\" (" +
            error.message() + ").");
    }
}

bool LinuxPrivilegedCommandRunner::asksForApproval() const {
    return elevation_ == Elevation::pkexec ||
           (elevation_ == Elevation::automatic && ::geteuid() != 0);
}

void LinuxPrivilegedCommandRunner::checkReady() {
    protectedHelper();
}

void LinuxPrivilegedCommandRunner::replace(const fs::path& source, const fs::path& destination) {
    if (destination.lexically_normal() != fs::path(systemHostsFile)) {
        throw BlockingError::writeFailed("Only " + std::string(systemHostsFile) +
                                         " can be replaced, not \"" + destination.string() + "\".");
    }
    ProcessRequest request;
    try {
        request.standardInput = readFile(source);
    } catch (const SystemError& error) {
        throw BlockingError::writeFailed(error.message());
    }
    const fs::path helper = protectedHelper();
    const bool throughPkexec = asksForApproval();
    if (throughPkexec) {
        request.program = pkexecPath_;
        request.arguments = {helper.string()};
    } else {
        request.program = helper;
    }
    // A fixed environment, whoever starts the child: nothing of the user's
    // reaches pkexec or the helper.
    request.environment =
        std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C"};
    request.newSession = true;
    request.standardOutput = ProcessRequest::Output::discard;
    request.standardError = ProcessRequest::Output::capture;
    request.timeLimit = throughPkexec ? limits_.prompt : limits_.direct;

    ProcessResult result;
    try {
        result = runProcess(request);
    } catch (const SystemError& error) {
        // Without pkexec there is nothing that could ask for approval.
        if (throughPkexec && error.errorNumber() == ENOENT) {
            throw BlockingError::authorizationUnavailable(error.message());
        }
        throw BlockingError::writeFailed(error.message());
    }
    if (result.succeeded()) {
        return;
    }
    // Killed at the limit. (A helper that pkexec already runs as root cannot
    // be killed; its own outcome is then read as any other.)
    if (result.timedOut && result.terminatingSignal == SIGKILL) {
        const std::string limit = durationInWords(*request.timeLimit);
        if (throughPkexec) {
            throw BlockingError::authorizationCancelled(
                "The administrator prompt was not answered within " + limit + ".");
        }
        throw BlockingError::writeFailed("The hosts helper did not finish within " + limit +
                                         " and was stopped.");
    }
    const std::string errorText(isValidUtf8(result.standardError)
                                    ? trimmedWhitespace(result.standardError)
                                    : std::string_view());
    if (throughPkexec && result.exitCode == pkexecDismissed) {
        throw BlockingError::authorizationCancelled(firstLineOf(errorText));
    }
    if (throughPkexec && result.exitCode == pkexecCouldNotAsk) {
        throw BlockingError::authorizationUnavailable(firstLineOf(errorText));
    }
    if (asciiLowercased(errorText).find("cancel") != std::string::npos) {
        throw BlockingError::authorizationCancelled();
    }
    if (errorText.empty() && result.terminatingSignal != 0) {
        throw BlockingError::writeFailed("The hosts helper was stopped by signal " +
                                         std::to_string(result.terminatingSignal) + " (" +
                                         ::strsignal(result.terminatingSignal) + ").");
    }
    throw BlockingError::writeFailed(errorText);
}

} // namespace kestrelane
