/*
 * Lets tests run checks in a forked child, optionally inside a private mount namespace where a
 * small tmpfs covers a folder so the disk can be filled. reportFromChild collects the text the
 * child writes to a pipe until end of file. It adds a line when the child did not exit with 0.
 * smallFileSystemUnavailable probes the same mount in a throwaway child and turns a failure into a
 * notRunHere text.
 */
#include "tests/testing/SmallFileSystem.h"

#include "core/support/FileDescriptor.h"
#include "tests/testing/NotRunHere.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrelane::testing {

namespace fs = std::filesystem;

namespace {

// errno is read here, so this must be called before any other call can change it.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Makes `folder` the mount point of a fresh tmpfs of `bytes` in a mount
// namespace of this process's own; "" or what failed.
std::string mountSmallFileSystem(const fs::path& folder, std::uint64_t bytes) {
    if (::unshare(CLONE_NEWNS) != 0) {
        return systemError("unshare");
    }
    // Nothing mounted here reaches the namespace the process came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return systemError("mount --make-rprivate /");
    }
    // With bytes 65536 the options read "size=65536,mode=0700", a 64 KiB file system that only its
    // owner, root, can enter.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("kestrelane-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
        return systemError("mount tmpfs on " + folder.string());
    }
    return "";
}

} // namespace

std::string reportFromChild(const ChildCheck& check) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return systemError("pipe");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return systemError("fork");
    }
    if (pid == 0) {
        ::close(pipe[0]);
        std::string report;
        try {
            // Exceptions become the report, so a throwing check still reaches _exit(0) with a line
            // for the parent.
            report = check();
        } catch (const std::exception& error) {
            report = std::string("threw: ") + error.what();
        } catch (...) {
            report = "threw";
        }
        // Loops over partial writes, retrying on EINTR and stopping on any other failure.
        for (std::size_t at = 0; at < report.size();) {
            const ssize_t count = ::write(pipe[1], report.data() + at, report.size() - at);
            if (count <= 0 && errno != EINTR) {
                break;
            }
            at += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string report;
    char buffer[4096];
    // End of file comes once the child has exited or closed its write end, since the parent's copy
    // is already closed.
    for (;;) {
        const ssize_t count = ::read(pipe[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        report.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The raw wait status is printed, so a child that was killed by a signal or exited with 1
    // shows here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report += "the child ended with status " + std::to_string(status) + "\n";
    }
    return report;
}

std::optional<std::string> smallFileSystemUnavailable() {
    if (::geteuid() != 0) {
        return notRunHere(NotRunCause::rootNeeded,
                          "to mount a file system in a private mount namespace");
    }
    char pattern[] = "/tmp/kestrelane-mount-probe-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return notRunHere(NotRunCause::notOnThisSystem, systemError("mkdtemp"));
    }
    // The probe mounts a 64 KiB tmpfs on the temporary folder in a child; the mount vanishes with
    // the child, so rmdir can then remove the folder.
    const std::string failure =
        reportFromChild([&] { return mountSmallFileSystem(pattern, 65536); });
    ::rmdir(pattern);
    if (!failure.empty()) {
        return notRunHere(privateMountsRefused(), "private mounts are refused here: " + failure);
    }
    return std::nullopt;
}

std::string reportFromSmallFileSystem(const fs::path& folder, std::uint64_t bytes,
                                      const ChildCheck& check) {
    return reportFromChild([&] {
        const std::string failure = mountSmallFileSystem(folder, bytes);
        // The newline keeps a mount failure one line of the report, like any other problem.
        return failure.empty() ? check() : failure + "\n";
    });
}

void fillFileSystem(const fs::path& folder) {
    const fs::path filler = folder / "filler";
    const FileDescriptor fd(
        ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd) {
        throw std::runtime_error(systemError("open " + filler.string()));
    }
    const std::vector<char> block(64 * 1024, 'f');
    // Large writes first, then single bytes for the last partial block.
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd.get(), block.data(), size) > 0) {
        }
        // ENOSPC or EINTR moves on to the next size, halved from 65536 down to 1. After the 1-byte
        // pass no byte is left.
        if (errno != ENOSPC && errno != EINTR) {
            throw std::runtime_error(systemError("write " + filler.string()));
        }
    }
}

} // namespace kestrelane::testing
