#pragma once

#include "core/support/Error.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

enum class HostsDocumentErrorKind { malformedManagedMarkers };

// The markers of the managed block are out of place. The message is the one
// fixed sentence, followed, when the place is known, by a line that names it
// ("/etc/hosts, line 12: # BEGIN KESTRELANE MANAGED BLOCK (old)"), so that
// whoever reads it can find the line to mend.
class HostsDocumentError
    : public KindedError<HostsDocumentErrorKind, ErrorCategory::hostsDocument> {
public:
    static constexpr std::string_view malformedMessage =
        "Kestrelane found malformed managed markers and left the hosts file unchanged.";
    // The longest part of the line that the message shows.
    static constexpr std::size_t shownLineLimit = 200;

    // The first line whose marker is out of place: its number (from 1) and
    // its text without the line break, as shownExcerpt shows it (control
    // characters written out, cut after shownLineLimit bytes).
    struct Place {
        std::size_t line = 0;
        std::string text;

        bool operator==(const Place&) const = default;
    };

    explicit HostsDocumentError(Kind kind = Kind::malformedManagedMarkers);
    HostsDocumentError(Kind kind, Place place, std::filesystem::path file = {});

    // The same error, naming the file the text was read from.
    HostsDocumentError inFile(const std::filesystem::path& file) const;

    const std::optional<Place>& place() const { return place_; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::optional<Place> place_;
    std::filesystem::path file_;
};

// The text of a hosts file with the one block of lines that Kestrelane owns in
// it. Everything outside the block stays byte for byte, line endings included;
// the block is always written at the end of the file, with LF line endings.
// Pure: no file is read or written here, and host names are not validated
// (callers pass names from DomainRules). Linear in the size of the text.
//
// A marker counts only as a whole line of its own (a CR before its line break
// is allowed, as in a file an editor saved with CRLF endings). Marker text
// anywhere else, such as at the end of an administrator's line, makes the
// markers malformed: nothing may then be written, since taking it for our
// block would join or drop the administrator's lines. The error names the
// first marker out of place: one not on a line of its own, an END without a
// BEGIN before it, a second BEGIN, any marker after the block's END, or a
// BEGIN that no END follows.
class HostsDocument {
public:
    static constexpr std::string_view beginMarker = "# BEGIN KESTRELANE MANAGED BLOCK";
    static constexpr std::string_view endMarker = "# END KESTRELANE MANAGED BLOCK";

    explicit HostsDocument(std::string source) : source_(std::move(source)) {}

    // The whole text with the block listing exactly `hosts` (each once, in
    // ascending order) at the end. Throws HostsDocumentError.
    std::string applying(const std::vector<std::string>& hosts) const;
    // The text without the block; a text without markers comes back unchanged.
    // Throws HostsDocumentError.
    std::string removingManagedBlock() const;
    // The administrator's own text: what stands before and after the block
    // once it is taken out (together, removingManagedBlock()), or the whole
    // text and nothing without a block. Views of source(). Throws
    // HostsDocumentError.
    std::pair<std::string_view, std::string_view> textOutsideBlock() const;
    // The hosts listed on "127.0.0.1 <host>" lines of the block; empty without
    // a block. Throws HostsDocumentError.
    std::set<std::string> managedHosts() const;
    // The block from the first character of its BEGIN marker to the last of
    // its END marker, or none without a block. Throws HostsDocumentError.
    std::optional<std::string_view> managedBlock() const;

    const std::string& source() const { return source_; }

private:
    struct Range {
        std::size_t begin; // the BEGIN marker's first character
        std::size_t end;   // one past the END marker
    };
    std::optional<Range> managedRange() const;

    std::string source_;
};

} // namespace kestrelane
