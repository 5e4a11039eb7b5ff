#include "core/blocking/HostsDocument.h"

#include "core/support/Memory.h"
#include "core/support/Text.h"

#include <algorithm>

namespace kestrelane {

namespace {

// The length of the line break at `at`: 2 for CR LF, 1 for LF or for a CR
// that ends the text, 0 for none.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    if (text[at] == '\n') {
        return 1;
    }
    if (text[at] == '\r') {
        if (at + 1 == text.size()) {
            return 1;
        }
        return text[at + 1] == '\n' ? 2 : 0;
    }
    return 0;
}

// One occurrence of a marker's text.
struct MarkerHit {
    std::size_t at;
    bool begins;  // the BEGIN marker, else the END marker
    bool ownLine; // the whole of its line
};

// Every occurrence of `marker` in `text`, appended to `hits`.
void findMarker(std::string_view text, std::string_view marker, bool begins,
                std::vector<MarkerHit>& hits) {
    for (std::size_t from = 0;;) {
        const std::size_t hit = text.find(marker, from);
        if (hit == std::string_view::npos) {
            return;
        }
        const std::size_t after = hit + marker.size();
        const bool startsLine = hit == 0 || text[hit - 1] == '\n';
        const bool endsLine = after == text.size() || lineBreakAt(text, after) > 0;
        hits.push_back({hit, begins, startsLine && endsLine});
        from = after;
    }
}

// The error naming the line of `text` that holds the character at `at`.
HostsDocumentError malformedAt(std::string_view text, std::size_t at) {
    const std::size_t previousBreak = text.rfind('\n', at);
    const std::size_t start = previousBreak == std::string_view::npos ? 0 : previousBreak + 1;
    std::string_view line = text.substr(start, text.find('\n', at) - start);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    const auto number =
        static_cast<std::size_t>(std::count(text.begin(), text.begin() + start, '\n')) + 1;
    return HostsDocumentError(HostsDocumentError::Kind::malformedManagedMarkers,
                              {number, shownExcerpt(line, HostsDocumentError::shownLineLimit)});
}

bool isFieldSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The two fields of a "<address> <host>" line, or none when it has another
// number of fields.
std::optional<std::pair<std::string_view, std::string_view>> twoFields(std::string_view line) {
    std::string_view found[2];
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isFieldSeparator(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !isFieldSeparator(line[i])) {
            ++i;
        }
        if (i > start) {
            if (count == 2) {
                return std::nullopt;
            }
            found[count++] = line.substr(start, i - start);
        }
    }
    if (count != 2) {
        return std::nullopt;
    }
    return std::pair{found[0], found[1]};
}

} // namespace

HostsDocumentError::HostsDocumentError(Kind kind)
    : KindedError(kind, std::string(malformedMessage)) {}

namespace {

std::string messageNaming(const HostsDocumentError::Place& place,
                          const std::filesystem::path& file) {
    const std::string where = file.empty() ? "Line " : file.string() + ", line ";
    return std::string(HostsDocumentError::malformedMessage) + "\n" + where +
           std::to_string(place.line) + ": " + place.text;
}

} // namespace

HostsDocumentError::HostsDocumentError(Kind kind, Place place, std::filesystem::path file)
    : KindedError(kind, messageNaming(place, file)), place_(std::move(place)),
      file_(std::move(file)) {}

HostsDocumentError HostsDocumentError::inFile(const std::filesystem::path& file) const {
    if (!place_) {
        return *this;
    }
    return HostsDocumentError(kind(), *place_, file);
}

std::optional<HostsDocument::Range> HostsDocument::managedRange() const {
    const std::string_view text = source_;
    std::vector<MarkerHit> hits;
    findMarker(text, beginMarker, true, hits);
    findMarker(text, endMarker, false, hits);
    if (hits.empty()) {
        return std::nullopt;
    }
    std::sort(hits.begin(), hits.end(),
              [](const MarkerHit& a, const MarkerHit& b) { return a.at < b.at; });
    // The one valid order: BEGIN, then END, each on a line of its own.
    std::optional<std::size_t> begin;
    std::optional<std::size_t> end;
    for (const MarkerHit& hit : hits) {
        const bool expected = !end && hit.begins == !begin;
        if (!hit.ownLine || !expected) {
            throw malformedAt(text, hit.at);
        }
        (hit.begins ? begin : end) = hit.at;
    }
    if (!end) {
        throw malformedAt(text, *begin);
    }
    return Range{*begin, *end + endMarker.size()};
}

std::optional<std::string_view> HostsDocument::managedBlock() const {
    const auto range = managedRange();
    if (!range) {
        return std::nullopt;
    }
    return std::string_view(source_).substr(range->begin, range->end - range->begin);
}

std::pair<std::string_view, std::string_view> HostsDocument::textOutsideBlock() const {
    const std::string_view text = source_;
    const auto range = managedRange();
    if (!range) {
        return {text, {}};
    }
    const std::size_t trailing = lineBreakAt(text, range->end);
    const std::size_t after = range->end + trailing;
    if (after < text.size()) {
        // Lines follow: the block's own lines go, each line around it stays
        // with its own line break.
        return {text.substr(0, range->begin), text.substr(after)};
    }
    // At the end of the text, as written: the line break before the block was
    // added with it and goes too. It is CR LF where the block's own lines end
    // so (the whole file was saved with CRLF endings), else LF.
    std::size_t begin = range->begin;
    if (begin > 0 && text[begin - 1] == '\n') {
        --begin;
        const bool crlfBlock = lineBreakAt(text, range->begin + beginMarker.size()) == 2;
        if (crlfBlock && begin > 0 && text[begin - 1] == '\r') {
            --begin;
        }
    }
    return {text.substr(0, begin), {}};
}

std::string HostsDocument::removingManagedBlock() const {
    const auto [before, after] = textOutsideBlock();
    std::string rest;
    rest.reserve(before.size() + after.size());
    adviseHugePages(rest.data(), rest.capacity());
    rest.append(before);
    rest.append(after);
    return rest;
}

std::string HostsDocument::applying(const std::vector<std::string>& hosts) const {
    const auto [before, after] = textOutsideBlock();
    const std::set<std::string> distinct(hosts.begin(), hosts.end());
    constexpr std::string_view loopback = "127.0.0.1 ";
    std::size_t blockSize = beginMarker.size() + endMarker.size() + 2;
    for (const auto& host : distinct) {
        blockSize += loopback.size() + host.size() + 1;
    }
    const bool separated = !before.empty() || !after.empty();
    std::string text;
    text.reserve(before.size() + after.size() + (separated ? 1 : 0) + blockSize);
    adviseHugePages(text.data(), text.capacity()); // fresh memory, not yet written
    text.append(before);
    text.append(after);
    if (separated) {
        text += '\n';
    }
    text += beginMarker;
    text += '\n';
    for (const auto& host : distinct) {
        text += loopback;
        text += host;
        text += '\n';
    }
    text += endMarker;
    text += '\n';
    return text;
}

std::set<std::string> HostsDocument::managedHosts() const {
    std::set<std::string> hosts;
    const auto block = managedBlock();
    if (!block) {
        return hosts;
    }
    std::string_view rest = *block;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto fields = twoFields(line);
        if (fields && fields->first == "127.0.0.1") {
            hosts.emplace(fields->second);
        }
    }
    return hosts;
}

} // namespace kestrelane
