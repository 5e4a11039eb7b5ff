#include "DomainRules.h"

#include "support/Text.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <set>

namespace kestrelane {

namespace {

std::string messageFor(DomainRuleError::Kind kind) {
    switch (kind) {
    case DomainRuleError::Kind::empty:
        return "Enter a domain such as example.com.";
    case DomainRuleError::Kind::credentialsNotAllowed:
        return "Credentials are not allowed in a blocked address.";
    case DomainRuleError::Kind::ipAddressNotAllowed:
        return "Enter a domain name, not an IP address.";
    case DomainRuleError::Kind::invalidHost:
        return "That domain is not valid.";
    }
    return {};
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A decimal integer (optional sign, then digits only) whose value lies in 0...255.
bool isOctet(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), isAsciiDigit)) {
        return false;
    }
    // Leading zeros do not change the value; more than three significant
    // digits are out of range however they continue.
    piece.remove_prefix(std::min(piece.find_first_not_of('0'), piece.size()));
    if (piece.size() > 3) {
        return false;
    }
    int value = 0;
    for (const char c : piece) {
        value = value * 10 + (c - '0');
    }
    return negative ? value == 0 : value <= 255;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

class ParsedUri {
public:
    // False when the text is not a URI reference.
    bool parse(std::string_view text) {
        const char* errorPosition = nullptr;
        parsed_ = uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(),
                                       &errorPosition) == URI_SUCCESS;
        return parsed_;
    }
    ParsedUri() = default;
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;
    ~ParsedUri() {
        if (parsed_) {
            uriFreeUriMembersA(&uri_);
        }
    }
    const UriUriA& get() const { return uri_; }

private:
    UriUriA uri_{};
    bool parsed_ = false;
};

} // namespace

DomainRuleError::DomainRuleError(Kind kind) : Error(messageFor(kind)), kind_(kind) {}

namespace DomainRules {

std::string normalize(std::string_view text) {
    using Kind = DomainRuleError::Kind;
    // Text that is not UTF-8 is left as it is; it then fails to parse below.
    const std::string_view trimmed = isValidUtf8(text) ? trimmedWhitespace(text) : text;
    if (trimmed.empty()) {
        throw DomainRuleError(Kind::empty);
    }
    if (trimmed.find('*') != std::string_view::npos) {
        throw DomainRuleError(Kind::invalidHost);
    }
    std::string candidate;
    if (trimmed.find("://") != std::string_view::npos) {
        candidate = trimmed;
    } else {
        candidate = "https://";
        candidate += trimmed;
    }

    ParsedUri uri;
    if (!uri.parse(candidate)) {
        throw DomainRuleError(Kind::credentialsNotAllowed);
    }
    // Any user information, even an empty one ("@host"), carries a user name.
    if (uri.get().userInfo.first != nullptr) {
        throw DomainRuleError(Kind::credentialsNotAllowed);
    }
    const UriTextRangeA& hostText = uri.get().hostText;
    if (hostText.first == nullptr) {
        throw DomainRuleError(Kind::invalidHost);
    }
    // A bracketed literal is an IP address even in a form the dotted test
    // below does not know ("[v1.x]").
    if (uri.get().hostData.ip6 != nullptr || uri.get().hostData.ipFuture.first != nullptr) {
        throw DomainRuleError(Kind::ipAddressNotAllowed);
    }
    std::string host = asciiLowercased(std::string_view(
        hostText.first, static_cast<std::size_t>(hostText.afterLast - hostText.first)));

    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    if (host.starts_with("www.")) {
        host.erase(0, 4);
    }
    if (host.empty()) {
        throw DomainRuleError(Kind::invalidHost);
    }
    if (isIPAddress(host)) {
        throw DomainRuleError(Kind::ipAddressNotAllowed);
    }
    if (!isValidHostname(host)) {
        throw DomainRuleError(Kind::invalidHost);
    }
    return host;
}

std::vector<std::string> expandedHosts(const std::vector<std::string>& domains) {
    std::set<std::string> distinct;
    for (const auto& domain : domains) {
        distinct.insert(normalize(domain));
    }
    std::vector<std::string> hosts;
    hosts.reserve(distinct.size() * 2);
    for (const auto& domain : distinct) {
        hosts.push_back(domain);
        hosts.push_back("www." + domain);
    }
    return hosts;
}

bool isIPAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos) {
        return true;
    }
    std::vector<std::string_view> pieces = split(host, '.');
    std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
    return pieces.size() == 4 && std::all_of(pieces.begin(), pieces.end(), isOctet);
}

bool isValidHostname(std::string_view host) {
    if (host.size() > 253 || host.find('.') == std::string_view::npos ||
        host.find("..") != std::string_view::npos) {
        return false;
    }
    for (const std::string_view label : split(host, '.')) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (const char c : label) {
            if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '-') {
                return false;
            }
        }
    }
    return true;
}

bool isHostsFileHost(std::string_view host) {
    // A valid host name has at least one "." and so is never "localhost".
    const bool lowerCase =
        std::none_of(host.begin(), host.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return lowerCase && isValidHostname(host) && !isIPAddress(host);
}

} // namespace DomainRules

} // namespace kestrelane
