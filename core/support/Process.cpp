/*
 * Runs a program to completion with posix_spawn and collects what it wrote. Standard input always
 * comes from a pipe; standard output and error go to pipes when captured and to /dev/null
 * otherwise. After the spawn the parent closes the child's pipe ends, then one poll loop, under a
 * SIGPIPE guard, writes the requested input and drains captured output until every parent end is
 * closed, the deadline passes or poll fails. The child is reaped only after the pipes are closed,
 * and is killed with SIGKILL if the deadline runs out first, whether in the loop or while waiting.
 */
#include "core/support/Process.h"

#include "core/support/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace kestrelane {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void failToStart(const std::filesystem::path& program, int errorNumber) {
    throw SystemError("Could not start \"" + program.string() + "\": " + describeErrno(errorNumber),
                      errorNumber);
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

Pipe makePipe(const std::filesystem::path& program) {
    int fds[2];
    // Close-on-exec keeps every pipe end out of the child; only the copies dup2 makes onto
    // descriptors 0 to 2 survive exec, since dup2 does not carry the flag over.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        failToStart(program, errno);
    }
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    explicit SpawnAttributes(bool newSession) {
        ::posix_spawnattr_init(&attributes_);
        // The child starts with no blocked signals and default dispositions,
        // whatever this thread holds off or ignores (SIGPIPE in particular).
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // Signals 1 to 31 are reset; SIGKILL and SIGSTOP are left out because their dispositions
        // cannot be changed.
        for (int signal = 1; signal < 32; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP) {
                sigaddset(&defaults, signal);
            }
        }
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (newSession) {
            flags |= POSIX_SPAWN_SETSID;
        }
        ::posix_spawnattr_setflags(&attributes_, flags);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Holds SIGPIPE off for this thread while it writes to the child, so a child
// that exits without reading its input gives EPIPE instead of killing us, and
// swallows the signal that the failed write left pending.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        // A SIGPIPE pending before the guard is not this guard's to consume, so it is left for the
        // thread once the old mask returns.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;
    ~SigpipeGuard() {
        // A zero timeout takes the one pending SIGPIPE without waiting; EINTR retries, any other
        // failure gives up.
        if (sawBrokenPipe_ && !wasPending_) {
            const timespec zero{};
            while (::sigtimedwait(&pipeSignal_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    void brokenPipe() { sawBrokenPipe_ = true; }

private:
    sigset_t pipeSignal_;
    sigset_t previous_;
    bool wasPending_ = false;
    bool sawBrokenPipe_ = false;
};

// Reads what is available; returns false at end of file or on an error.
bool drain(int fd, std::string& into, std::size_t limit) {
    // Reads in 64 KiB chunks until EAGAIN; bytes past `limit` are read and dropped, so the child
    // never blocks on a full pipe.
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            // Space left under the limit, zero once it is reached: with limit 10, 8 bytes held and
            // 5 read, 2 are kept.
            const auto room = limit - std::min(limit, into.size());
            into.append(buffer.data(), std::min(room, static_cast<std::size_t>(count)));
            continue;
        }
        if (count == 0) {
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        // True means the pipe is still open and merely empty for now; any other error makes the
        // caller close it.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

int pollTimeout(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) {
        return -1;
    }
    // Rounded up so poll does not wake just short of the deadline and spin; clamped to 0 to 60000
    // ms, so 90 s left gives a 60 s wait.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

void record(int status, ProcessResult& result) {
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.terminatingSignal = WTERMSIG(status);
    }
}

void reap(pid_t pid, ProcessResult& result, const std::optional<Clock::time_point>& deadline) {
    int status = 0;
    // With a deadline still ahead, the child is checked every 5 ms until it exits or the deadline
    // passes; a child already killed goes straight to the blocking wait.
    if (deadline && !result.timedOut) {
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                record(status, result);
                return;
            }
            // Any failure but EINTR, such as a child already gone, returns with nothing recorded.
            if (done < 0 && errno != EINTR) {
                return;
            }
            if (Clock::now() >= *deadline) {
                ::kill(pid, SIGKILL);
                // After SIGKILL the blocking wait below collects the status.
                result.timedOut = true;
                break;
            }
            const timespec pause{0, 5'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    pid_t done = -1;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done == pid) {
        record(status, result);
    }
}

} // namespace

ProcessResult runProcess(const ProcessRequest& request) {
    const auto& program = request.program;
    std::optional<Clock::time_point> deadline;
    if (request.timeLimit) {
        deadline = Clock::now() + *request.timeLimit;
    }

    // The input pipe exists even with no input, so the child never reads this process's own
    // standard input.
    Pipe input = makePipe(program);
    Pipe output;
    Pipe errors;
    const bool captureOutput = request.standardOutput == ProcessRequest::Output::capture;
    const bool captureErrors = request.standardError == ProcessRequest::Output::capture;
    if (captureOutput) {
        output = makePipe(program);
    }
    if (captureErrors) {
        errors = makePipe(program);
    }

    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.get(), input.read.get(), STDIN_FILENO);
    if (captureOutput) {
        ::posix_spawn_file_actions_adddup2(actions.get(), output.write.get(), STDOUT_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (captureErrors) {
        ::posix_spawn_file_actions_adddup2(actions.get(), errors.write.get(), STDERR_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    SpawnAttributes attributes(request.newSession);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(request.arguments.size() + 1);
    argumentTexts.push_back(program.string());
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& text : argumentTexts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    char** environment = environ;
    if (request.environment) {
        // Copied so data() yields the non-const char* that posix_spawn takes.
        environmentTexts = *request.environment;
        for (auto& text : environmentTexts) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        environment = envp.data();
    }

    pid_t pid = -1;
    // posix_spawn reports failure as its return value, not through errno.
    const int spawnError = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(),
                                         argv.data(), environment);
    if (spawnError != 0) {
        failToStart(program, spawnError);
    }
    // The parent drops the child's ends so reads see end of file once the child and its
    // descendants have closed theirs, and writes fail once the child stops reading.
    input.read.close();
    output.write.close();
    errors.write.close();

    ProcessResult result;
    {
        SigpipeGuard sigpipe;
        std::string_view pending = request.standardInput;
        // Nothing to send: closing at once gives the child end of file on its first read.
        if (pending.empty()) {
            input.write.close();
        }
        // Non-blocking so a write takes only what fits and drain stops at EAGAIN instead of
        // stalling the loop.
        for (FileDescriptor* fd : {&input.write, &output.read, &errors.read}) {
            if (*fd) {
                setNonBlocking(fd->get());
            }
        }
        while (input.write || output.read || errors.read) {
            std::array<pollfd, 3> watched{};
            std::size_t count = 0;
            if (input.write) {
                watched[count++] = pollfd{input.write.get(), POLLOUT, 0};
            }
            if (output.read) {
                watched[count++] = pollfd{output.read.get(), POLLIN, 0};
            }
            if (errors.read) {
                watched[count++] = pollfd{errors.read.get(), POLLIN, 0};
            }
            const int ready = ::poll(watched.data(), count, pollTimeout(deadline));
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // Any other poll failure leaves the loop with whatever was captured so far.
                break;
            }
            // poll times out only when a deadline was given, since without one it waits
            // indefinitely.
            if (ready == 0) {
                // A long limit is waited for in slices: only its end kills.
                if (Clock::now() < *deadline) {
                    continue;
                }
                ::kill(pid, SIGKILL);
                result.timedOut = true;
                break;
            }
            for (std::size_t i = 0; i < count; ++i) {
                const pollfd& entry = watched[i];
                if (entry.revents == 0) {
                    continue;
                }
                if (entry.fd == input.write.get()) {
                    if (entry.revents & (POLLERR | POLLHUP)) {
                        // The child closed its input: the rest is not wanted.
                        sigpipe.brokenPipe();
                        input.write.close();
                        continue;
                    }
                    // A partial write shortens `pending`; the rest goes on a later pass.
                    const ssize_t written = ::write(entry.fd, pending.data(), pending.size());
                    if (written > 0) {
                        pending.remove_prefix(static_cast<std::size_t>(written));
                    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
                        // EPIPE raised a SIGPIPE, now blocked, which the guard consumes later; any
                        // hard error stops sending input.
                        if (errno == EPIPE) {
                            sigpipe.brokenPipe();
                        }
                        input.write.close();
                        continue;
                    }
                    // All input sent: closing gives the child end of file.
                    if (pending.empty()) {
                        input.write.close();
                    }
                } else if (entry.fd == output.read.get()) {
                    // False means end of file or a read error; either way the pipe is done.
                    if (!drain(entry.fd, result.standardOutput, request.captureLimit)) {
                        output.read.close();
                    }
                } else if (entry.fd == errors.read.get()) {
                    if (!drain(entry.fd, result.standardError, request.captureLimit)) {
                        errors.read.close();
                    }
                }
            }
        }
    }
    // A killed child may have left a descendant holding the pipes; they are not
    // waited for.
    input.write.close();
    // Closed before reaping so a child that still writes is not left blocked while it is waited
    // for.
    output.read.close();
    errors.read.close();
    // Waits under the same deadline: a child that closed its pipes but has not exited is still
    // killed when time runs out.
    reap(pid, result, deadline);
    return result;
}

} // namespace kestrelane
