#include "core/blocking/DomainRules.h"

#include "core/support/Text.h"

#include <idn2.h>
#include <uriparser/Uri.h>

#include <algorithm>
#include <memory>
#include <optional>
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

bool isAscii(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// An address with characters beyond ASCII (an IRI) as the URI that stands for
// it: every byte of those characters percent-encoded (RFC 3987, 3.1), so that
// the URL parser takes it.
std::string percentEncodedBeyondAscii(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0xF];
        }
    }
    return encoded;
}

// The way back for a host (RFC 3987, 3.2): escapes of bytes from 0x80 up
// become those bytes again; escapes of ASCII stay as they are, which no host
// name holds.
std::string decodedBeyondAscii(std::string_view host) {
    std::string decoded;
    decoded.reserve(host.size());
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '%' && i + 2 < host.size() && hexValue(host[i + 1]) >= 0 &&
            hexValue(host[i + 2]) >= 0) {
            const int byte = hexValue(host[i + 1]) * 16 + hexValue(host[i + 2]);
            if (byte >= 0x80) {
                decoded += static_cast<char>(byte);
                i += 2;
                continue;
            }
        }
        decoded += host[i];
    }
    return decoded;
}

struct Idn2Text {
    void operator()(char* text) const { idn2_free(text); }
};

// IDNA 2008 with the processing of Unicode TR46 (mapping, so capitals and
// full-width forms read as they look): non-transitional first, then, as
// browsers and resolvers do, transitional for what only that takes. None when
// neither takes the name.
std::optional<std::string> asciiName(const std::string& name) {
    for (const int processing : {IDN2_NONTRANSITIONAL, IDN2_TRANSITIONAL}) {
        char* converted = nullptr;
        if (idn2_to_ascii_8z(name.c_str(), &converted, IDN2_NFC_INPUT | processing) == IDN2_OK) {
            const std::unique_ptr<char, Idn2Text> owned(converted);
            return std::string(converted);
        }
    }
    return std::nullopt;
}

// Whether a host holds only what a host name can: ASCII letters, digits, "-"
// and ".". TR46 maps some characters to ASCII that no host name takes (a
// full-width ":" or "@"): such a host is not valid, whatever it looks like.
bool holdsOnlyHostNameCharacters(std::string_view host) {
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// Whether an address's authority (from "://" to its path, query or fragment)
// holds an "@", which ends a user part.
bool holdsUserPart(std::string_view address) {
    std::string_view authority = address.substr(address.find("://") + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    return authority.find('@') != std::string_view::npos;
}

} // namespace

DomainRuleError::DomainRuleError(Kind kind) : KindedError(kind, messageFor(kind)) {}

DomainRuleError::DomainRuleError(Kind kind, std::string_view domain)
    : KindedError(kind, messageFor(kind) + " (\"" + shownExcerpt(domain, 300) + "\")") {}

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
    // An internationalised address is parsed as the URI that stands for it;
    // text that is not UTF-8 is not one, and fails to parse.
    const std::string address = isAscii(trimmed) || !isValidUtf8(trimmed)
                                    ? std::string(trimmed)
                                    : percentEncodedBeyondAscii(trimmed);
    std::string candidate;
    if (address.find("://") != std::string::npos) {
        candidate = address;
    } else {
        candidate = "https://";
        candidate += address;
    }

    ParsedUri uri;
    if (!uri.parse(candidate)) {
        // Text that is no URL carries credentials only where a user part
        // would stand ("user name@example.com"); any other is no domain.
        throw DomainRuleError(holdsUserPart(candidate) ? Kind::credentialsNotAllowed
                                                       : Kind::invalidHost);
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
    std::string host = asciiLowercased(decodedBeyondAscii(std::string_view(
        hostText.first, static_cast<std::size_t>(hostText.afterLast - hostText.first))));
    // An internationalised name is kept and blocked in its ASCII form
    // ("münchen.de" as "xn--mnchen-3ya.de"), the one that resolvers look up.
    if (!isAscii(host)) {
        std::optional<std::string> ascii = isValidUtf8(host) ? asciiName(host) : std::nullopt;
        if (!ascii || !holdsOnlyHostNameCharacters(asciiLowercased(*ascii))) {
            throw DomainRuleError(Kind::invalidHost);
        }
        host = asciiLowercased(*ascii);
    }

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

std::string shownName(std::string_view domain) {
    if (domain.find("xn--") == std::string_view::npos) {
        return std::string(domain);
    }
    const std::string ascii(domain);
    char* converted = nullptr;
    if (idn2_to_unicode_8z8z(ascii.c_str(), &converted, 0) != IDN2_OK) {
        return ascii;
    }
    const std::unique_ptr<char, Idn2Text> owned(converted);
    std::string unicode(converted);
    // Decoding checks nothing: only a name that leads back to the domain
    // stands for it.
    const auto back = isValidUtf8(unicode) ? asciiName(unicode) : std::nullopt;
    return back && asciiLowercased(*back) == ascii ? unicode : ascii;
}

std::vector<std::string> expandedHosts(const std::vector<std::string>& domains) {
    std::set<std::string> distinct;
    for (const auto& domain : domains) {
        try {
            distinct.insert(normalize(domain));
        } catch (const DomainRuleError& error) {
            throw DomainRuleError(error.kind(), domain);
        }
    }
    std::vector<std::string> hosts;
    hosts.reserve(distinct.size() * 2);
    for (const auto& domain : distinct) {
        hosts.push_back(domain);
        // The hosts file takes host names only, so a name that the prefix
        // makes too long has no "www." form to block.
        std::string www = "www." + domain;
        if (isValidHostname(www)) {
            hosts.push_back(std::move(www));
        }
    }
    return hosts;
}

} // namespace DomainRules

} // namespace kestrelane
