/*
 * Helpers for tests of file change detection. waitUntilChangesShow waits until a file's
 * status-change time is old enough that changesWouldShow would notice any later change.
 * rewriteInPlaceKeepingSizeAndTime replaces a file's bytes in the same inode and restores its
 * access and modification times, so the file keeps its size and modification time while its
 * contents and change time differ.
 */
#include "tests/testing/FileChanges.h"

#include "core/support/FileDescriptor.h"
#include "core/support/Files.h"

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrelane::testing {

void waitUntilChangesShow(const std::filesystem::path& path) {
    // There are up to 1000 attempts 5 ms apart, about five seconds, before it gives up.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The file clock is read before stat, so the change time is compared with a tick taken no
        // later than the stat itself.
        const struct timespec before = fileClockNow();
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            throw std::runtime_error("cannot stat " + path.string());
        }
        FileIdentity identity;
        identity.changedSeconds = info.st_ctim.tv_sec;
        identity.changedNanoseconds = info.st_ctim.tv_nsec;
        if (changesWouldShow(identity, before)) {
            return;
        }
        if (info.st_ctim.tv_nsec % 100 == 0) {
            ::chmod(path.c_str(), info.st_mode & 07777);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("the change time of " + path.string() + " never settled");
}

void rewriteInPlaceKeepingSizeAndTime(const std::filesystem::path& path, const std::string& text) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 ||
        static_cast<std::size_t>(before.st_size) != text.size()) {
        throw std::runtime_error("not a file of the same size: " + path.string());
    }
    const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd) {
        throw std::runtime_error("cannot open " + path.string());
    }
    // futimens takes the access time first, then the modification time. Setting them after pwrite
    // puts back the modification time that the write advanced, while the change time still moves.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    const bool written =
        ::pwrite(fd.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
        ::futimens(fd.get(), times) == 0;
    if (!written) {
        throw std::runtime_error("cannot rewrite " + path.string());
    }
}

} // namespace kestrelane::testing
