#pragma once

#include "support/Error.h"

#include <cstddef>
#include <filesystem>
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

// Larger input is refused; hosts files with big block lists stay far below.
inline constexpr std::size_t maximumHostsSize = 64 * 1024 * 1024;

class HostsHelperError : public Error {
public:
    enum class Kind {
        unexpectedArguments,
        inputTooLarge,
        notUtf8,
        currentUnreadable,
        changesOutsideBlock,
        invalidBlock,
        writeFailed,
    };

    HostsHelperError(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}

    Kind kind() const { return kind_; }
    bool operator==(const HostsHelperError& other) const {
        return kind_ == other.kind_ && message() == other.message();
    }

private:
    Kind kind_;
};

struct FileOwner {
    uid_t user = 0;
    gid_t group = 0;
};

enum class WriteOutcome { unchanged, replaced, rewrittenInPlace };

// All of `fd` up to `limit` bytes; more is inputTooLarge.
std::string readInput(int fd, std::size_t limit = maximumHostsSize);

// Refuses a replacement that is not UTF-8, is larger than the limit, differs
// from `current` outside the managed block (compared with the block removed
// from both), or whose block holds anything but the two marker lines and
// "127.0.0.1 <host name>" lines. Throws HostsHelperError or HostsDocumentError.
void validateReplacement(std::string_view current, std::string_view replacement);

// Validates `replacement` against the current text of `target` and writes it:
// a new file beside the target with mode 0644 and `owner`, flushed to disk and
// renamed over the target. Where the target is a mount point (the rename fails
// with EBUSY, as for a bind-mounted /etc/hosts in a container) the file is
// rewritten in place instead. Text equal to the current one writes nothing.
WriteOutcome installHostsText(const std::filesystem::path& target, std::string_view replacement,
                              const FileOwner& owner);

// Asks the system's DNS caches (systemd-resolved, nscd) to forget cached
// names. Best effort: a missing or failing tool is ignored.
void flushDnsCaches();

// The helper program: it takes no arguments and reads the new text from
// `inputFd`; problems go to `errors` as one line. Returns the exit status: 0
// done, 1 refused or failed, 2 wrong arguments. Never 126 or 127, which stay
// pkexec's own.
int runHostsHelper(const std::vector<std::string>& arguments, int inputFd, std::ostream& errors,
                   const std::filesystem::path& target, const FileOwner& owner);

} // namespace kestrelane::helper
