#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kestrelane {

// The two copies that the root helper keeps beside a hosts file while it
// rewrites the file in place (where it is a mount point and cannot be replaced
// by renaming): the new text (".<name>.kestrelane-incoming") and the old one
// (".<name>.kestrelane-recovery"). Their names are fixed, so a helper killed
// mid-write leaves at most one of each, and the next helper settles them
// before anything else: it puts the old text back where the rewrite was cut
// short, and removes both. Both are written whole before the rewrite starts;
// the new text's copy goes first when a put-back starts, so a recovery copy
// alone means the old text is on its way back.
//
// A copy is taken up only when the helper could have written it and nobody
// else could have changed it since: a regular file of root's, with one link,
// that group and others may not write. Anything else under those names (a
// file of another user's, a hard link, a folder) is not a copy.
class HostsRewriteCopies {
public:
    // What the file's text tells of an interrupted rewrite.
    enum class Settlement {
        keepCurrent,     // the rewrite had not begun, or had finished
        putBackRecovery, // the file holds part of each text: the old one goes back
    };

    // The copies beside `file` (the file itself, not a link to it).
    explicit HostsRewriteCopies(const std::filesystem::path& file);

    const std::filesystem::path& incoming() const { return incoming_; }
    const std::filesystem::path& recovery() const { return recovery_; }

    // What lies under one of the copies' names.
    struct Found {
        enum class Kind {
            nothing,
            copy,         // a copy as described above; `text` holds it
            somethingElse // not a copy: `what` says what it is
        };
        Kind kind = Kind::nothing;
        std::string text;
        std::string what; // "a folder", "a file of user 1000", ...
    };

    // Looks at `path` without following a link. A copy belongs to root, or
    // to `trustedUser` besides (the user that tests writing temporary files
    // run as), and is at most maximumHostsTextBytes long. Throws SystemError
    // when it cannot be examined or read.
    static Found examine(const std::filesystem::path& path, uid_t trustedUser = 0);

    // Given the file's text now, the old text kept and the new one (none once
    // a put-back has begun). The file is kept when it holds the old or the new
    // text; it is torn when it holds the new text's start and the old text's
    // rest, or a start of the new text beyond the old one's end (the kill fell
    // inside the write). Anything else was written by someone else since: it
    // is kept when it reads as a hosts file (its markers in place, whatever
    // its other bytes), and otherwise the old text goes back. Linear in the size of the texts.
    static Settlement settle(std::string_view current, std::string_view recovery,
                             std::optional<std::string_view> incoming);

private:
    std::filesystem::path incoming_;
    std::filesystem::path recovery_;
};

} // namespace kestrelane
