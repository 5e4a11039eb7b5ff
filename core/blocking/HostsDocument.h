#pragma once

#include "support/Error.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

class HostsDocumentError : public Error {
public:
    enum class Kind { malformedManagedMarkers };

    explicit HostsDocumentError(Kind kind = Kind::malformedManagedMarkers);

    Kind kind() const { return kind_; }
    bool operator==(const HostsDocumentError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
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
// block would join or drop the administrator's lines.
class HostsDocument {
public:
    static constexpr std::string_view beginMarker = "# BEGIN KESTRELANE MANAGED BLOCK";
    static constexpr std::string_view endMarker = "# END KESTRELANE MANAGED BLOCK";

    explicit HostsDocument(std::string source) : source_(std::move(source)) {}

    // The whole text with the block listing exactly `hosts` (each once, in
    // ascending order) at the end. Throws HostsDocumentError.
    std::string applying(const std::vector<std::string>& hosts) const;
    // The text without the block; a text without markers comes back unchanged.
    // Throws HostsDocumentError, also when the text either side of the block
    // would join into a marker.
    std::string removingManagedBlock() const;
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
    // The text before and after the block once it is taken out, with the line
    // break that separates the block from the text around it.
    std::pair<std::string_view, std::string_view> restAroundBlock() const;

    std::string source_;
};

} // namespace kestrelane
