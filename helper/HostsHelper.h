#pragma once

#include "core/blocking/HostsDocument.h"
#include "core/blocking/HostsFileLimits.h"
#include "helper/HelperLock.h"
#include "helper/HostsHelperError.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kestrelane::helper {

// The core of kestrelane-hosts-helper, the only code that runs as root. It
// takes the target file from its caller (the program builds in /etc/hosts;
// tests use temporary files) and the new text from standard input, and never
// lets that text change anything but Kestrelane's managed block.

struct FileOwner {
    uid_t user = 0;
    gid_t group = 0;
};

enum class WriteOutcome { unchanged, replaced, rewrittenInPlace };

// All of `fd` up to `limit` bytes; more is inputTooLarge.
std::string readInput(int fd, std::size_t limit = maximumHostsTextBytes);

// Accepts exactly the text that the blocking engine itself would write: the
// host names are read out of the new block and each must be a valid host
// name (not an address, not "localhost"), then the expected text is rebuilt
// from `current` with the hosts-document code (those hosts applied, or the
// block removed when the new text has none) and must match byte for byte.
// The text outside the block (the administrator's own, the same in both
// texts) is taken whatever its bytes; the block's own lines are ASCII. A text
// that does not match is refused saying whether lines outside the block
// changed (changesOutsideBlock) or the block is not as the engine writes it
// (invalidBlock: its lines, their order or its place). Also refuses text
// beyond the limits: the text outside the block is refused naming `file`,
// the file `current` was read from. Throws HostsHelperError or
// HostsDocumentError. Linear in the size of the texts.
void validateReplacement(const HostsDocument& current, const HostsDocument& replacement,
                         const std::filesystem::path& file);

// The points of a write at which tests interrupt it (the programs pass no
// probe).
enum class WriteStep {
    newFileWritten, // the new text is in a file beside the target, not yet renamed
    copiesKept,     // in place: both texts are kept beside the target, not yet written
    halfRewritten,  // in place: the first half of the new text is over the old one
    rewritten,      // in place: the new text is in place and on disk, its copies kept
};
using WriteProbe = std::function<void(WriteStep)>;

// Validates `replacement` against the current text of `target` and writes it:
// a new file beside the target with mode 0644 and `owner`, flushed to disk and
// renamed over the target. Text equal to the current one writes nothing.
// - A symbolic link at `target` stays: the file it finally leads to is
//   written the same way, beside itself, provided nobody but root (or
//   `owner`) can change that file or a folder above it (else unsafeTarget).
//   A link that leads to nothing, to a folder or to a device is
//   currentUnreadable, with a message that says which.
// - Where the file is a mount point (the rename fails with EBUSY, as for a
//   bind-mounted /etc/hosts in a container) it is rewritten in place instead
//   (rewriteHostsInPlace).
// - The signals SignalsHeld names (those that end the helper, and the stop
//   signals) are held off from the first byte written until the new text is
//   in place, so they cannot cut a write short or stop it half-way.
// - Callers hold the helpers' lock (HelperLock): one helper at a time reads,
//   checks and writes. What an earlier helper left behind, killed beyond
//   holding off, is dealt with first: its temporary files are removed, and
//   the copies of a rewrite in place that it cut short are settled
//   (settleInterruptedRewrite). Recovery copies of older versions
//   (".<name>.kestrelane-recovery-<UUID>") go once the file has been checked.
// - A refusal or failure after the old text was put back says so
//   (failedAfterPutBack): every message tells what was written.
// `probe` runs at each WriteStep the write reaches.
// The current file is read up to the same limits as the new text, so what the
// helper holds stays within a few times maximumHostsTextBytes.
WriteOutcome installHostsText(const std::filesystem::path& target, std::string replacement,
                              const FileOwner& owner, const WriteProbe& probe = {});

// The in-place rewrite of `target` from `current` to `replacement`, with the
// same signals held off. Both texts are first kept beside the target in their
// copies of fixed names (HostsRewriteCopies, each written whole under a
// temporary name, then renamed), which are removed once the new text is on
// disk, or once the old text is back after a failed write: a write cut short
// anyway (SIGKILL, power loss) leaves them, at most one of each, for the next
// helper to settle.
void rewriteHostsInPlace(const std::filesystem::path& target, std::string_view replacement,
                         std::string_view current, const FileOwner& owner,
                         const WriteProbe& probe = {});

// Settles the copies an in-place rewrite of `file` that was cut short left
// beside it (see HostsRewriteCopies): puts the old text back where the file
// is torn, then removes both copies. Nothing to do without a recovery copy.
// Only copies that root, or `owner` besides, could have written are taken up
// (HostsRewriteCopies::examine); anything else under their names is removed
// unread, a folder when empty (one with files in it is named when a rewrite
// in place needs its name). Returns whether the old text was put back.
// Callers hold the helpers' lock. Throws HostsHelperError.
bool settleInterruptedRewrite(const std::filesystem::path& file, const FileOwner& owner);

// Removes Kestrelane's block from `target`, written as installHostsText writes,
// the new text made from the current one during the helper's turn. A file
// without a block stays as it is; malformed markers are refused
// (HostsDocumentError, naming the file) and nothing is written.
WriteOutcome removeManagedBlock(const std::filesystem::path& target, const FileOwner& owner);

// The helper's one argument: remove the block instead of reading a new text.
// It ends blocking without the app, as an uninstall does.
inline constexpr std::string_view removeBlockArgument = "--remove-block";

// Asks the system's DNS caches (systemd-resolved, nscd) to forget cached
// names. Best effort: a missing or failing tool is ignored.
void flushDnsCaches();

// The helper program: without arguments it reads the new text from
// `inputFd`; with removeBlockArgument alone it removes the block and reads
// nothing. Either change is made during the helper's turn (HelperLock at
// `lock`), which begins once the input is read. Problems go to `errors` as one
// line. Returns the exit status: 0 done, 1 refused or failed, 2 wrong
// arguments. Never 126 or 127, which stay pkexec's own.
int runHostsHelper(const std::vector<std::string>& arguments, int inputFd, std::ostream& errors,
                   const std::filesystem::path& target, const FileOwner& owner,
                   const HelperLockPlace& lock);

} // namespace kestrelane::helper
