/*
 * Names the incoming and recovery copies beside a hosts file, examines what lies under one of
 * those names, and decides from the file's text whether an interrupted in-place rewrite must be
 * undone. examine checks the descriptor it opened with fstat, so the checks and the read concern
 * the same file, while settle only compares texts.
 */
#include "core/blocking/HostsRewriteCopies.h"

#include "core/blocking/HostsDocument.h"
#include "core/blocking/HostsFileLimits.h"
#include "core/support/Error.h"
#include "core/support/FileDescriptor.h"
#include "core/support/ProtectedPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

// For /etc/hosts and "incoming" this gives /etc/.hosts.kestrelane-incoming; a bare file name is
// placed in the current folder.
fs::path besideFile(const fs::path& file, std::string_view suffix) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    return folder / ("." + file.filename().string() + ".kestrelane-" + std::string(suffix));
}

// Whether `current` is what an in-place write of `incoming` over `recovery`
// leaves when it stops part-way: the new text's first bytes, then the old
// text's rest (the file not yet cut to the new length), or the new text's
// first bytes alone once they reach past the old text's end.
bool tornBetween(std::string_view current, std::string_view incoming, std::string_view recovery) {
    // written counts the leading bytes current shares with incoming. Example: incoming "abcd",
    // recovery "xyz12", current "abz12": written is 2, the sizes match and "z12" is recovery's
    // rest, so the file is torn.
    const auto [inCurrent, inIncoming] =
        std::mismatch(current.begin(), current.end(), incoming.begin(), incoming.end());
    const auto written = static_cast<std::size_t>(inCurrent - current.begin());
    if (written < recovery.size()) {
        return current.size() == recovery.size() &&
               current.substr(written) == recovery.substr(written);
    }
    // Past the old text's end nothing of it remains, so current must be a prefix of incoming:
    // recovery "xy", incoming "abcd", current "abc" gives written 3, equal to current's size.
    return current.size() == written;
}

// Only the markers count here: managedBlock throws HostsDocumentError when they are out of place,
// and a text without markers passes.
bool readsAsHostsFile(std::string_view text) {
    try {
        (void)HostsDocument(std::string(text)).managedBlock();
    } catch (const HostsDocumentError&) {
        return false;
    }
    return true;
}

[[noreturn]] void failToRead(const fs::path& path, int errorNumber) {
    throw SystemError("Could not read \"" + path.string() + "\": " + describeErrno(errorNumber),
                      errorNumber);
}

// What keeps `info` from being a copy the helper kept, or "" when nothing does.
std::string notACopy(const struct stat& info, uid_t trustedUser) {
    // The checks run in this order, so the text names the first that fails.
    if (!S_ISREG(info.st_mode)) {
        return fileTypeName(info.st_mode);
    }
    if (info.st_uid != 0 && info.st_uid != trustedUser) {
        return "a file of user " + std::to_string(info.st_uid);
    }
    if ((info.st_mode & 022) != 0) {
        return "a file that others may write";
    }
    if (info.st_nlink != 1) {
        return "a file with " + std::to_string(info.st_nlink) + " links";
    }
    // Refuses an oversized file before any reading or reserving; the read loop checks again as
    // bytes arrive.
    if (static_cast<std::uint64_t>(info.st_size) > maximumHostsTextBytes) {
        return "a file larger than any hosts text";
    }
    return {};
}

} // namespace

HostsRewriteCopies::Found HostsRewriteCopies::examine(const fs::path& path, uid_t trustedUser) {
    using Kind = Found::Kind;
    int fd = -1;
    do {
        // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO from blocking
        // the open.
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const FileDescriptor file(fd);
    struct stat info {};
    if (file.get() < 0) {
        const int error = errno;
        // Nothing under the name is an ordinary outcome: Found defaults to Kind::nothing.
        if (error == ENOENT) {
            return {};
        }
        // A link, or a device or socket that cannot be opened: told apart
        // without opening it.
        if (::lstat(path.c_str(), &info) != 0) {
            failToRead(path, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            return {Kind::somethingElse, {}, fileTypeName(info.st_mode)};
        }
        // A regular file that could not be opened is a read failure, reported with the open's
        // errno rather than lstat's.
        failToRead(path, error);
    }
    if (::fstat(file.get(), &info) != 0) {
        failToRead(path, errno);
    }
    if (std::string what = notACopy(info, trustedUser); !what.empty()) {
        return {Kind::somethingElse, {}, std::move(what)};
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            failToRead(path, errno);
        }
        if (count == 0) {
            return {Kind::copy, std::move(text), {}};
        }
        // Catches a file that grew after fstat.
        if (text.size() + static_cast<std::size_t>(count) > maximumHostsTextBytes) {
            return {Kind::somethingElse, {}, "a file larger than any hosts text"};
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

HostsRewriteCopies::HostsRewriteCopies(const fs::path& file)
    : incoming_(besideFile(file, "incoming")), recovery_(besideFile(file, "recovery")) {}

HostsRewriteCopies::Settlement
HostsRewriteCopies::settle(std::string_view current, std::string_view recovery,
                           std::optional<std::string_view> incoming) {
    // Equal to the old text means the rewrite never began or a put-back finished; with no incoming
    // copy, a put-back was under way, so it resumes.
    if (current == recovery) {
        return Settlement::keepCurrent;
    }
    if (!incoming) {
        return Settlement::putBackRecovery;
    }
    if (current == *incoming) {
        return Settlement::keepCurrent;
    }
    if (tornBetween(current, *incoming, recovery)) {
        return Settlement::putBackRecovery;
    }
    return readsAsHostsFile(current) ? Settlement::keepCurrent : Settlement::putBackRecovery;
}

} // namespace kestrelane
