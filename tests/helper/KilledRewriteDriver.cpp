// Runs inside a private mount namespace set up by EndToEndTests, where a
// temporary file is bound over /etc/hosts, as a container does: the helper
// cannot replace it and rewrites it in place. It starts the real helper again
// and again and kills it (SIGKILL, which nothing holds off) as soon as it has
// begun to overwrite the file, then looks at what each one left beside the
// file. At the end a change through the engine has to settle it all. Before
// writing anything it makes sure that /etc/hosts really is the test's file.

#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/HostsDocument.h"
#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Files.h"
#include "tests/testing/HostsNamespace.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestrelane;
namespace fs = std::filesystem;

const fs::path hostsPath = "/etc/hosts";
const std::string ownPrefix = ".hosts.kestrelane-";
const std::string recoveryPrefix = ownPrefix + "recovery";
const fs::path incomingCopy = "/etc/.hosts.kestrelane-incoming";

struct Failure {
    int status;
    std::string message;
};

void require(bool condition, int status, const std::string& message) {
    if (!condition) {
        throw Failure{status, message};
    }
}

// Our files beside the hosts file, by name.
std::vector<std::string> ownFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("/etc")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(ownPrefix)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "none" : text;
}

// What a helper that ran to its end reported: its exit status and error text.
struct Ended {
    int status;
    std::string errors;
};

// Starts `helper` as root with `text` on its standard input and kills it once
// it writes to /etc/hosts after keeping its recovery copy: the first byte of
// the new text is then over the old one. Its writes before (putting back what
// an earlier helper left torn) go on. None when it was killed.
std::optional<Ended> runAndKillMidRewrite(const fs::path& helper, const std::string& text) {
    const FileDescriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    require(watch.get() >= 0, 20, std::string("inotify: ") + std::strerror(errno));
    const int folderWatch = ::inotify_add_watch(watch.get(), "/etc", IN_MOVED_TO | IN_CLOSE_WRITE);
    const int fileWatch = ::inotify_add_watch(watch.get(), hostsPath.c_str(), IN_MODIFY);
    require(folderWatch >= 0 && fileWatch >= 0, 20,
            std::string("inotify_add_watch: ") + std::strerror(errno));

    int input[2];
    int errors[2];
    require(::pipe2(input, O_CLOEXEC) == 0 && ::pipe2(errors, O_CLOEXEC) == 0, 20, "pipe");
    const pid_t pid = ::fork();
    require(pid >= 0, 20, "fork");
    if (pid == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(errors[1], STDERR_FILENO);
        const std::string program = helper.string();
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
        char* const environment[] = {path, nullptr};
        ::execve(program.c_str(), arguments, environment);
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(errors[1]);
    const FileDescriptor errorOutput(errors[0]);
    const FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    require(process.get() >= 0, 20, std::string("pidfd_open: ") + std::strerror(errno));
    {
        // The helper reads all of its input before it touches anything.
        const FileDescriptor toHelper(input[1]);
        std::string_view rest = text;
        while (!rest.empty()) {
            const ssize_t count = ::write(toHelper.get(), rest.data(), rest.size());
            require(count > 0 || errno == EINTR, 21, "cannot feed the helper");
            rest.remove_prefix(count > 0 ? static_cast<std::size_t>(count) : 0);
        }
    }

    bool recoveryKept = false;
    bool killed = false;
    while (!killed) {
        pollfd waits[] = {{watch.get(), POLLIN, 0}, {process.get(), POLLIN, 0}};
        // A helper that neither writes nor ends for a minute is stuck.
        const int ready = ::poll(waits, 2, 60'000);
        if (ready < 0) {
            require(errno == EINTR, 20, "poll");
            continue;
        }
        if (ready == 0) {
            ::kill(pid, SIGKILL);
        }
        require(ready > 0, 20, "the helper neither wrote nor ended for a minute");
        alignas(inotify_event) char buffer[64 * 1024];
        const ssize_t length = ::read(watch.get(), buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->wd == folderWatch && event->len > 0 &&
                std::string_view(event->name).starts_with(recoveryPrefix)) {
                recoveryKept = true;
            } else if (event->wd == fileWatch && (event->mask & IN_MODIFY) && recoveryKept &&
                       !killed) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
        }
        // Ended by itself, its last events read: it wrote nothing in place.
        if (!killed && length <= 0 && (waits[1].revents & POLLIN)) {
            break;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        require(errno == EINTR, 20, "waitpid");
    }
    if (killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        return std::nullopt;
    }
    std::string errorText;
    char chunk[4096];
    for (ssize_t count; (count = ::read(errorOutput.get(), chunk, sizeof chunk)) > 0;) {
        errorText.append(chunk, static_cast<std::size_t>(count));
    }
    return Ended{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), errorText};
}

int run(int argc, char** argv) {
    require(argc == 6, 2,
            "usage: driver <token> <helper> <backups> <outer mount namespace> <helpers>");
    const std::string token = argv[1];
    const fs::path helper = argv[2];
    const fs::path backups = argv[3];
    const std::string outerNamespace = argv[4];
    const int kills = std::stoi(argv[5]);

    // Guards: nothing below may run against the machine's own /etc/hosts.
    try {
        testing::requireTestHosts(token, outerNamespace, testing::HostsLayout::mounted);
    } catch (const std::exception& error) {
        throw Failure{10, error.what()};
    }
    const std::string original = readFile(hostsPath);
    require(ownFiles().empty(), 11, "copies before the first helper: " + listed(ownFiles()));

    // The text the file holds once the last helper's copies are settled: the
    // new text where it was written whole, the old one where the file was
    // left torn between them.
    std::string settled = original;
    int killedMidRewrite = 0;
    int torn = 0;
    for (int round = 0; round < kills; ++round) {
        const std::string helperName = "helper " + std::to_string(round + 1);
        // Blocks of thousands of sites, of differing lengths, and removals:
        // most of the text changes, and the file grows and shrinks from one
        // text to the next.
        std::vector<std::string> domains;
        for (int i = 0; round % 3 != 2 && i < 2'000 + (round * 7'919) % 30'000; ++i) {
            domains.push_back("kill" + std::to_string(round) + "-" + std::to_string(i) + ".test");
        }
        const std::string next =
            domains.empty() ? original
                            : HostsDocument(original).applying(DomainRules::expandedHosts(domains));
        const auto ended = runAndKillMidRewrite(helper, next);
        require(!ended || ended->status == 0, 30,
                helperName + " failed (exit " + std::to_string(ended ? ended->status : 0) +
                    "): " + (ended ? ended->errors : std::string()));
        const auto files = ownFiles();
        const auto recovery = std::find_if(files.begin(), files.end(), [](const auto& name) {
            return name.starts_with(recoveryPrefix);
        });
        if (recovery == files.end()) {
            // Done: nothing was left to write once the copies of the helper
            // before were settled, or (on a busy machine) the kill came once
            // the new text was on disk and the recovery copy gone, the copy of
            // the new text perhaps left for the next helper to remove.
            require(readFile(hostsPath) == next, 31, helperName + " did not write its text");
            require(files.empty() || (files.size() == 1 && fs::exists(incomingCopy)), 31,
                    "after " + helperName + ": " + listed(files));
            settled = next;
            continue;
        }
        const std::string where = "after " + helperName + " was killed: ";
        require(!ended, 32, helperName + " ended, leaving " + listed(files));
        ++killedMidRewrite;

        // At most one copy of each text lies beside the file, each whole.
        require(files.size() <= 2 &&
                    std::none_of(recovery + 1, files.end(),
                                 [](const auto& name) { return name.starts_with(recoveryPrefix); }),
                33, where + "beside the file: " + listed(files));
        require(readFile(fs::path("/etc") / *recovery) == settled, 34,
                where + "the recovery copy is not the text from before");
        require(!fs::exists(incomingCopy) || readFile(incomingCopy) == next, 35,
                where + "the copy of the new text is not whole");
        // What the next helper keeps: the file where either text is whole in
        // it, else the text from before, which it puts back.
        const std::string left = readFile(hostsPath);
        if (left == next) {
            settled = next;
        } else if (left != settled) {
            ++torn;
        }
    }

    // The next change settles what the last one left and makes its own.
    auto runner = std::make_shared<LinuxPrivilegedCommandRunner>(
        helper, "/nonexistent/pkexec", LinuxPrivilegedCommandRunner::Elevation::direct);
    HostsBlockingEngine engine(hostsPath, backups, runner);
    const auto hosts = DomainRules::expandedHosts({"Kestrelane-E2E-Blocked.test"});
    engine.apply(hosts);
    require(readFile(hostsPath) == HostsDocument(original).applying(hosts), 40,
            "the change after the kills did not write the block beside the text from before");
    require(engine.status(hosts) == BlockingStatus::active, 41, "status is not active");
    require(ownFiles().empty(), 42, "left beside the file: " + listed(ownFiles()));
    engine.remove();
    require(readFile(hostsPath) == original, 43, "removal did not restore the file byte for byte");
    require(ownFiles().empty(), 44, "left beside the file: " + listed(ownFiles()));

    // How far each helper got before the kill landed depends on the machine:
    // the counts are only told, but a run without a kill tested nothing.
    require(killedMidRewrite > 0, 45, "no helper was killed mid-rewrite");
    std::cout << "helpers killed mid-rewrite: " << killedMidRewrite << " of " << kills
              << ", leaving the file torn: " << torn << "\n";
    std::cout << "the next change settled it: ok\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << failure.message << '\n';
        return failure.status;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
