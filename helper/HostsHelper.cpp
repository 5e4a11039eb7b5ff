#include "helper/HostsHelper.h"

#include "core/blocking/HostNameRules.h"
#include "core/blocking/HostsDocument.h"
#include "core/blocking/HostsFileLimits.h"
#include "core/blocking/HostsRewriteCopies.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Files.h"
#include "core/support/Memory.h"
#include "core/support/Process.h"
#include "core/support/ProtectedPath.h"
#include "core/support/Text.h"
#include "core/support/Uuid.h"
#include "helper/SignalsHeld.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

// This code runs as root and is built with _FORTIFY_SOURCE=2, which the C
// library applies only to optimised code (helper/CMakeLists.txt); a build
// that loses either stops here.
#if defined(__GLIBC__) && (!defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 2)
#error "The hosts helper must be built with -D_FORTIFY_SOURCE=2 and optimisation."
#endif

namespace kestrelane::helper {

namespace fs = std::filesystem;

namespace {

using Kind = HostsHelperError::Kind;

[[noreturn]] void failWrite(const fs::path& path, int errorNumber) {
    throw HostsHelperError(Kind::writeFailed, "Could not write \"" + path.string() +
                                                  "\": " + describeErrno(errorNumber));
}

int openRetrying(const fs::path& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of `bytes` at `offset`; the errno of a failure, or 0.
int writeAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t count = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
        offset += count;
    }
    return 0;
}

void syncFolder(const fs::path& folder) {
    const FileDescriptor fd(openRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) {
        ::fsync(fd.get()); // best effort: some file systems refuse it on folders
    }
}

fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// Names of our own files beside `file`: "." + its name + ".kestrelane-".
std::string ownPrefix(const fs::path& file) {
    return "." + file.filename().string() + ".kestrelane-";
}

// Removes what a helper killed mid-write left beside `file`: our temporary
// files, ".<name>.kestrelane-<UUID>". Recovery files are kept.
void removeStaleTemporaryFiles(const fs::path& file) {
    const std::string prefix = ownPrefix(file);
    std::error_code error;
    for (fs::directory_iterator it(folderOf(file), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && Uuid::parse(std::string_view(name).substr(prefix.size()))) {
            ::unlink(it->path().c_str());
        }
    }
}

// Removes the recovery copies that helpers of older versions left beside
// `file`, one for each rewrite in place cut short:
// ".<name>.kestrelane-recovery-<UUID>". Called once the file has been read
// and checked, when they can only be out of date.
void removeOlderRecoveryCopies(const fs::path& file) {
    const std::string prefix = ownPrefix(file) + "recovery-";
    std::error_code error;
    for (fs::directory_iterator it(folderOf(file), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && Uuid::parse(std::string_view(name).substr(prefix.size()))) {
            ::unlink(it->path().c_str());
        }
    }
}

// Creates `path` (which must not exist) holding `bytes`, with mode 0644 and
// `owner`, flushed to disk. A failure removes it again and is reported as a
// failure to write `target`.
void writeNewFile(const fs::path& path, std::string_view bytes, const FileOwner& owner,
                  const fs::path& target) {
    FileDescriptor fd(
        openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        failWrite(target, errno);
    }
    int error = writeAllAt(fd.get(), bytes, 0);
    if (error == 0 && ::fchown(fd.get(), owner.user, owner.group) != 0) {
        error = errno;
    }
    if (error == 0 && ::fchmod(fd.get(), 0644) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd.get()) != 0) {
        error = errno;
    }
    if (error == 0 && fd.close() != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(path.c_str());
        failWrite(target, error);
    }
}

// Removes a file of ours when it goes out of scope, unless released.
class RemoveUnlessReleased {
public:
    explicit RemoveUnlessReleased(fs::path path) : path_(std::move(path)) {}
    RemoveUnlessReleased(const RemoveUnlessReleased&) = delete;
    RemoveUnlessReleased& operator=(const RemoveUnlessReleased&) = delete;
    ~RemoveUnlessReleased() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    void release() { path_.clear(); }

private:
    fs::path path_;
};

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// Moves our file `from` to the fixed name `copy` beside `target`. What lies
// there and cannot be replaced (a folder with files in it, where an empty one
// was removed when the copies were settled) is named in the refusal.
void moveToCopyName(const fs::path& from, const fs::path& copy, const fs::path& target) {
    if (::rename(from.c_str(), copy.c_str()) == 0) {
        return;
    }
    const int error = errno;
    ::unlink(from.c_str());
    struct stat info {};
    if (::lstat(copy.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw HostsHelperError(Kind::foreignCopy,
                               quoted(copy) + " is " + fileTypeName(info.st_mode) +
                                   " that the helper could not replace (" + describeErrno(error) +
                                   "), and it keeps a copy of the hosts file there while it "
                                   "rewrites it in place" +
                                   leftUnchanged + " Remove it and try again.");
    }
    failWrite(target, error);
}

// Keeps `bytes` beside `target` under the fixed name `copy`: written whole
// under a temporary name first, so the copy never exists in part.
void keepCopy(const fs::path& copy, std::string_view bytes, const FileOwner& owner,
              const fs::path& target) {
    const fs::path temporary = folderOf(copy) / (ownPrefix(target) + Uuid::random().text());
    writeNewFile(temporary, bytes, owner, target);
    moveToCopyName(temporary, copy, target);
}

// Removes what lies at `path`, a folder only when empty; best effort.
void removeAtName(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno == EISDIR) {
        ::rmdir(path.c_str());
    }
}

// The text of our copy `path`, or none without one. What lies under that
// name and is not a copy the helper kept (HostsRewriteCopies::examine: a file
// of another user's or that others may write, a hard link, a symbolic link,
// a folder) is never read: it is removed, a folder only when empty.
std::optional<std::string> takeUpCopy(const fs::path& path, const FileOwner& owner) {
    using Found = HostsRewriteCopies::Found;
    Found found;
    try {
        found = HostsRewriteCopies::examine(path, owner.user);
    } catch (const SystemError& error) {
        throw HostsHelperError(Kind::currentUnreadable, error.message());
    }
    switch (found.kind) {
    case Found::Kind::nothing:
        return std::nullopt;
    case Found::Kind::copy:
        return std::move(found.text);
    case Found::Kind::somethingElse:
        removeAtName(path);
        return std::nullopt;
    }
    return std::nullopt;
}

// Writes `bytes` over the whole of the open file `fd`: new bytes first, then
// the length cut, then flushed; `probe` runs with halfRewritten between the
// two halves. The errno of a failure, or 0.
int writeInPlace(int fd, std::string_view bytes, const WriteProbe& probe) {
    const std::size_t half = bytes.size() / 2;
    int error = writeAllAt(fd, bytes.substr(0, half), 0);
    if (error == 0 && probe) {
        probe(WriteStep::halfRewritten);
    }
    if (error == 0) {
        error = writeAllAt(fd, bytes.substr(half), static_cast<off_t>(half));
    }
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    return error;
}

void removeCopies(const HostsRewriteCopies& copies) {
    // The recovery copy first: alone, it would say the old text is going back.
    ::unlink(copies.recovery().c_str());
    ::unlink(copies.incoming().c_str());
    syncFolder(folderOf(copies.recovery()));
}

// Why the symbolic link `target` cannot be followed to a file to write.
HostsHelperError linkRefusal(const fs::path& target, const UnprotectedPathError& error) {
    using Reason = UnprotectedPathError::Reason;
    const std::string link = quoted(target);
    switch (error.reason()) {
    case Reason::unresolved: {
        std::error_code ignored;
        const fs::path next = fs::read_symlink(target, ignored);
        const int number = error.errorNumber();
        if ((number == ENOENT || number == ENOTDIR) && !next.empty()) {
            return HostsHelperError(Kind::currentUnreadable,
                                    link + " is a symbolic link to " + quoted(next) +
                                        ", which does not exist" + leftUnchanged);
        }
        return HostsHelperError(Kind::currentUnreadable,
                                link + " is a symbolic link that leads to no file (" +
                                    describeErrno(number) + ")" + leftUnchanged);
    }
    case Reason::wrongType: {
        struct stat info {};
        if (::lstat(error.entry().c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return HostsHelperError(Kind::currentUnreadable,
                                    link + " leads to " + quoted(error.entry()) + ", which is " +
                                        fileTypeName(info.st_mode) + ", not a regular file" +
                                        leftUnchanged);
        }
        return HostsHelperError(Kind::currentUnreadable, link + " leads to no regular file (" +
                                                             error.message() + ")" + leftUnchanged);
    }
    case Reason::foreignOwner:
    case Reason::sharedWrite:
        break;
    }
    return HostsHelperError(Kind::unsafeTarget, link +
                                                    " leads to a file that someone but root "
                                                    "could change (" +
                                                    error.message() + ")" + leftUnchanged);
}

// The file to write for `target`: the target itself, or the file a symbolic
// link there finally leads to when nobody else can change that one.
fs::path fileToWrite(const fs::path& target, const FileOwner& owner) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return target;
    }
    try {
        return protectedFilePath(target, owner.user);
    } catch (const UnprotectedPathError& error) {
        throw linkRefusal(target, error);
    }
}

void validateBlock(std::string_view block) {
    const auto refuse = [](std::string_view line) {
        throw HostsHelperError(Kind::invalidBlock,
                               "The Kestrelane block may only list \"127.0.0.1 <host name>\" "
                               "lines, not \"" +
                                   shownExcerpt(line, 300) + "\"" + leftUnchanged);
    };
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t end = block.find('\n');
        lines.push_back(block.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        block.remove_prefix(end + 1);
    }
    if (lines.front() != HostsDocument::beginMarker) {
        refuse(lines.front());
    }
    if (lines.size() < 2 || lines.back() != HostsDocument::endMarker) {
        refuse(lines.back());
    }
    constexpr std::string_view loopback = "127.0.0.1 ";
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (!line.starts_with(loopback) ||
            !DomainRules::isHostsFileHost(line.substr(loopback.size()))) {
            refuse(line);
        }
    }
}

[[noreturn]] void refuseTooLarge() {
    throw HostsHelperError(Kind::inputTooLarge, hostsTextTooLargeMessage());
}

} // namespace

std::string readInput(int fd, std::size_t limit) {
    std::string text;
    // Address space only: the pages are touched as the text fills them, and
    // the text is never copied to grow.
    text.reserve(limit);
    adviseHugePages(text.data(), text.capacity());
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw HostsHelperError(Kind::writeFailed,
                                   "Could not read the new hosts text: " + describeErrno(errno));
        }
        if (count == 0) {
            return text;
        }
        if (text.size() + static_cast<std::size_t>(count) > limit) {
            refuseTooLarge();
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

void validateReplacement(const HostsDocument& current, const HostsDocument& replacement,
                         const fs::path& file) {
    const std::string& text = replacement.source();
    if (text.size() > maximumHostsTextBytes) {
        refuseTooLarge();
    }
    switch (hostsSizeExcess(replacement)) {
    case HostsSizeExcess::none:
        break;
    case HostsSizeExcess::ownText:
        // The administrator's text is the file's own; a new text that does
        // not keep it as it is is refused below in any case.
        if (hostsSizeExcess(current) == HostsSizeExcess::ownText) {
            throw HostsHelperError(Kind::currentTooLarge, hostsFileTooLargeMessage(file));
        }
        refuseTooLarge();
    case HostsSizeExcess::block:
        throw HostsHelperError(Kind::inputTooLarge, hostsBlockTooLargeMessage());
    }
    // The administrator's text is taken as it is, whatever its bytes; the
    // block's lines, checked here, are ASCII.
    const auto block = replacement.managedBlock();
    if (block) {
        validateBlock(*block);
    }
    // The only text accepted is the one the engine computes from the current
    // file, so the block cannot start or end mid-line, move, or take lines
    // of the administrator's with it.
    std::string expected;
    std::vector<std::string> hosts;
    if (block) {
        const auto listed = replacement.managedHosts();
        hosts.assign(listed.begin(), listed.end());
        expected = current.applying(hosts);
    } else {
        expected = current.removingManagedBlock();
    }
    if (expected == text) {
        return;
    }
    // The refusal says which part differs, so that whoever reads it looks there.
    if (!block || replacement.removingManagedBlock() != current.removingManagedBlock()) {
        throw HostsHelperError(Kind::changesOutsideBlock,
                               "The new hosts text changes lines outside the Kestrelane block; "
                               "the hosts file was left unchanged.");
    }
    std::string written = HostsDocument(std::string()).applying(hosts);
    written.pop_back(); // the line break after the END marker
    if (*block != written) {
        throw HostsHelperError(Kind::invalidBlock,
                               "The Kestrelane block must list each host name once, in sorted "
                               "order; the hosts file was left unchanged.");
    }
    throw HostsHelperError(Kind::invalidBlock,
                           "The Kestrelane block must come last in the hosts file, its lines "
                           "ending in a line feed; the hosts file was left unchanged.");
}

bool settleInterruptedRewrite(const fs::path& file, const FileOwner& owner) {
    const HostsRewriteCopies copies(file);
    const std::optional<std::string> recovery = takeUpCopy(copies.recovery(), owner);
    if (!recovery) {
        // The rewrite had not begun, or had finished.
        removeAtName(copies.incoming());
        return false;
    }
    const std::optional<std::string> incoming = takeUpCopy(copies.incoming(), owner);
    std::string current;
    try {
        current = readFile(file, maximumHostsTextBytes);
    } catch (const SystemError& error) {
        throw HostsHelperError(Kind::currentUnreadable, error.message());
    }
    const auto settlement = HostsRewriteCopies::settle(
        current, *recovery, incoming ? std::optional<std::string_view>(*incoming) : std::nullopt);
    if (settlement == HostsRewriteCopies::Settlement::putBackRecovery) {
        const SignalsHeld held;
        // From here the recovery copy alone says the old text is going back,
        // should this helper be cut short too.
        if (incoming) {
            ::unlink(copies.incoming().c_str());
            syncFolder(folderOf(file));
        }
        FileDescriptor fd(openRetrying(file, O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        const int error = fd.get() < 0 ? errno : writeInPlace(fd.get(), *recovery, {});
        if (error != 0) {
            throw HostsHelperError(
                Kind::writeFailed,
                "Could not put back the text of \"" + file.string() +
                    "\" from before an interrupted write: " + describeErrno(error) +
                    "; it is in \"" + copies.recovery().string() + "\".");
        }
    }
    removeCopies(copies);
    return settlement == HostsRewriteCopies::Settlement::putBackRecovery;
}

namespace {

void rewriteInPlace(const fs::path& target, std::string_view replacement, std::string_view current,
                    const FileOwner& owner, const WriteProbe& probe,
                    const fs::path& writtenReplacement) {
    const SignalsHeld held;
    const fs::path folder = folderOf(target);
    const HostsRewriteCopies copies(target);
    // Both texts are kept, the new one first (see HostsRewriteCopies).
    if (writtenReplacement.empty()) {
        keepCopy(copies.incoming(), replacement, owner, target);
    } else {
        moveToCopyName(writtenReplacement, copies.incoming(), target);
    }
    try {
        keepCopy(copies.recovery(), current, owner, target);
    } catch (...) {
        ::unlink(copies.incoming().c_str());
        throw;
    }
    syncFolder(folder);
    if (probe) {
        probe(WriteStep::copiesKept);
    }

    FileDescriptor fd(openRetrying(target, O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        removeCopies(copies);
        failWrite(target, error);
    }
    // New bytes go first and the length is cut after, so a failure part-way
    // leaves old bytes behind rather than a cut-off file, and the old text is
    // then put back.
    int error = writeInPlace(fd.get(), replacement, probe);
    if (error != 0) {
        if (writeInPlace(fd.get(), current, {}) == 0) {
            removeCopies(copies);
            failWrite(target, error);
        }
        throw HostsHelperError(Kind::writeFailed, "Could not write \"" + target.string() +
                                                      "\": " + describeErrno(error) +
                                                      "; its previous text is in \"" +
                                                      copies.recovery().string() + "\".");
    }
    if (probe) {
        probe(WriteStep::rewritten);
    }
    // The mounted file belongs to whoever mounted it; its owner and mode are
    // set where the file system allows it, and kept where it does not.
    [[maybe_unused]] const int ownerSet = ::fchown(fd.get(), owner.user, owner.group);
    [[maybe_unused]] const int modeSet = ::fchmod(fd.get(), 0644);
    if (fd.close() != 0) {
        error = errno;
        removeCopies(copies);
        failWrite(target, error);
    }
    removeCopies(copies);
}

// The new text made from the current one, while the helper has its turn.
using Replacement = std::function<std::string(const std::string& current)>;

// Makes the change to `file` once what an earlier helper left beside it is
// settled.
WriteOutcome installSettled(const fs::path& file, const Replacement& replacementFor,
                            const FileOwner& owner, const WriteProbe& probe) {
    const fs::path folder = folderOf(file);
    std::string currentText;
    try {
        currentText = readFile(file, maximumHostsTextBytes);
    } catch (const SystemError& error) {
        throw HostsHelperError(Kind::currentUnreadable, error.message());
    }
    std::string replacementText;
    try {
        replacementText = replacementFor(currentText);
    } catch (const HostsDocumentError& error) {
        throw error.inFile(file);
    }
    // Writing the text that is already there changes nothing (a rollback after
    // a refused write lands here), so it needs no further check.
    if (currentText == replacementText) {
        return WriteOutcome::unchanged;
    }
    const HostsDocument now(std::move(currentText));
    const HostsDocument next(std::move(replacementText));
    try {
        validateReplacement(now, next, file);
    } catch (const HostsDocumentError&) {
        // Markers out of place in the file are named with the file's name.
        try {
            (void)now.managedBlock();
        } catch (const HostsDocumentError& inFile) {
            throw inFile.inFile(file);
        }
        throw;
    }
    removeOlderRecoveryCopies(file);
    const std::string_view current = now.source();
    const std::string_view replacement = next.source();

    const SignalsHeld held;
    const fs::path temporary = folder / (ownPrefix(file) + Uuid::random().text());
    writeNewFile(temporary, replacement, owner, file);
    RemoveUnlessReleased removeTemporary(temporary);
    if (probe) {
        probe(WriteStep::newFileWritten);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        if (error != EBUSY) {
            failWrite(file, error);
        }
        // The file written is the copy of the new text the rewrite keeps.
        removeTemporary.release();
        rewriteInPlace(file, replacement, current, owner, probe, temporary);
        return WriteOutcome::rewrittenInPlace;
    }
    removeTemporary.release();
    syncFolder(folder);
    return WriteOutcome::replaced;
}

WriteOutcome installReplacement(const fs::path& target, const Replacement& replacementFor,
                                const FileOwner& owner, const WriteProbe& probe) {
    const fs::path file = fileToWrite(target, owner);
    removeStaleTemporaryFiles(file);
    const bool putBack = settleInterruptedRewrite(file, owner);
    try {
        return installSettled(file, replacementFor, owner, probe);
    } catch (const Error& error) {
        if (!putBack) {
            throw;
        }
        // What was refused or failed left the file as the put-back made it.
        throw HostsHelperError(Kind::failedAfterPutBack,
                               error.message() + " Before that, the helper put back the text " +
                                   quoted(file) +
                                   " held before an interrupted write; nothing else was written.");
    }
}

} // namespace

WriteOutcome installHostsText(const fs::path& target, std::string replacementText,
                              const FileOwner& owner, const WriteProbe& probe) {
    return installReplacement(
        target, [&](const std::string&) { return std::move(replacementText); }, owner, probe);
}

WriteOutcome removeManagedBlock(const fs::path& target, const FileOwner& owner) {
    return installReplacement(
        target,
        [](const std::string& current) { return HostsDocument(current).removingManagedBlock(); },
        owner, {});
}

void rewriteHostsInPlace(const fs::path& target, std::string_view replacement,
                         std::string_view current, const FileOwner& owner,
                         const WriteProbe& probe) {
    rewriteInPlace(target, replacement, current, owner, probe, {});
}

void flushDnsCaches() {
    struct Flush {
        const char* program;
        std::vector<std::string> arguments;
    };
    const Flush flushes[] = {
        {"/usr/bin/resolvectl", {"flush-caches"}},
        {"/usr/sbin/nscd", {"-i", "hosts"}},
    };
    for (const auto& flush : flushes) {
        if (::access(flush.program, X_OK) != 0) {
            continue;
        }
        ProcessRequest request;
        request.program = flush.program;
        request.arguments = flush.arguments;
        request.environment = std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
        request.standardOutput = ProcessRequest::Output::discard;
        request.standardError = ProcessRequest::Output::discard;
        request.timeLimit = std::chrono::seconds(5);
        try {
            runProcess(request);
        } catch (const Error&) {
            // A cache that cannot be flushed only delays the block a little.
        }
    }
}

int runHostsHelper(const std::vector<std::string>& arguments, int inputFd, std::ostream& errors,
                   const fs::path& target, const FileOwner& owner, const HelperLockPlace& lock) {
    const bool removingBlock = arguments.size() == 1 && arguments.front() == removeBlockArgument;
    if (!arguments.empty() && !removingBlock) {
        errors << "kestrelane-hosts-helper reads the new hosts text from standard input and takes "
                  "no arguments, or only "
               << removeBlockArgument << ".\n";
        return 2;
    }
    try {
        if (removingBlock) {
            const HelperLock turn(lock, owner.user);
            removeManagedBlock(target, owner);
        } else {
            // Read whole before the turn begins: the caller feeds it at its pace.
            std::string text = readInput(inputFd);
            const HelperLock turn(lock, owner.user);
            installHostsText(target, std::move(text), owner);
        }
        return 0;
    } catch (const Error& error) {
        // One line: a message that names a line of the file has two.
        std::string message = error.message();
        std::replace(message.begin(), message.end(), '\n', ' ');
        errors << message << '\n';
    } catch (const std::exception& error) {
        errors << "The hosts file could not be updated: " << error.what() << '\n';
    }
    return 1;
}

} // namespace kestrelane::helper
