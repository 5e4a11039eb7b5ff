#include "HostsDocument.h"

namespace kestrelane {

namespace {

// Every non-overlapping occurrence of `needle`, in order.
std::vector<std::size_t> occurrences(std::string_view text, std::string_view needle) {
    std::vector<std::size_t> found;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t hit = text.find(needle, from);
        if (hit == std::string_view::npos) {
            break;
        }
        found.push_back(hit);
        from = hit + needle.size();
    }
    return found;
}

bool isFieldSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> found;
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
            found.push_back(line.substr(start, i - start));
        }
    }
    return found;
}

} // namespace

HostsDocumentError::HostsDocumentError(Kind kind)
    : Error("Kestrelane found malformed managed markers and left the hosts file unchanged."),
      kind_(kind) {}

std::optional<HostsDocument::Range> HostsDocument::managedRange() const {
    const auto begins = occurrences(source_, beginMarker);
    const auto ends = occurrences(source_, endMarker);
    if (begins.size() != ends.size() || begins.size() > 1) {
        throw HostsDocumentError();
    }
    if (begins.empty()) {
        return std::nullopt;
    }
    if (begins.front() >= ends.front()) {
        throw HostsDocumentError();
    }
    return Range{begins.front(), ends.front() + endMarker.size()};
}

std::optional<std::string_view> HostsDocument::managedBlock() const {
    const auto range = managedRange();
    if (!range) {
        return std::nullopt;
    }
    return std::string_view(source_).substr(range->begin, range->end - range->begin);
}

std::string HostsDocument::removingManagedBlock() const {
    const auto range = managedRange();
    if (!range) {
        return source_;
    }
    std::size_t begin = range->begin;
    std::size_t end = range->end;
    bool tookLeadingBreak = false;
    if (begin > 0 && source_[begin - 1] == '\n') {
        --begin;
        tookLeadingBreak = true;
    }
    if (end < source_.size() && source_[end] == '\n' &&
        (!tookLeadingBreak || end + 1 == source_.size())) {
        ++end;
    }
    std::string rest;
    rest.reserve(source_.size() - (end - begin));
    rest.append(source_, 0, begin);
    rest.append(source_, end, std::string::npos);
    // The text either side of the block must not join into a marker: the
    // file would then hold a stray one, which every later change refuses.
    if (HostsDocument(rest).managedRange()) {
        throw HostsDocumentError();
    }
    return rest;
}

std::string HostsDocument::applying(const std::vector<std::string>& hosts) const {
    std::string text = removingManagedBlock();
    const std::set<std::string> distinct(hosts.begin(), hosts.end());
    if (!text.empty()) {
        text += '\n';
    }
    text += beginMarker;
    text += '\n';
    for (const auto& host : distinct) {
        text += "127.0.0.1 ";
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
        const auto parts = fields(line);
        if (parts.size() == 2 && parts[0] == "127.0.0.1") {
            hosts.emplace(parts[1]);
        }
    }
    return hosts;
}

} // namespace kestrelane
