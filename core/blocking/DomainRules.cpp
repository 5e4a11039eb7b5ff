#include "core/blocking/DomainRules.h"

#include "core/support/Text.h"

#include <idn2.h>
#include <unicode/uspoof.h>
#include <uriparser/Uri.h>

#include <algorithm>
#include <cstdint>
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
    case DomainRuleError::Kind::invalidPunycode:
        return "The xn-- part of that domain does not encode a valid name.";
    case DomainRuleError::Kind::characterNotAllowed:
        return "That domain holds a character that domain names cannot hold.";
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

// Why IDNA refused a name: a character that no domain name holds (a symbol,
// an emoji, punctuation), or another rule of names.
DomainRuleError::Kind refusalOf(int idnaResult) {
    switch (idnaResult) {
    case IDN2_DISALLOWED:
    case IDN2_UNASSIGNED:
    case IDN2_INVALID_NONTRANSITIONAL:
        return DomainRuleError::Kind::characterNotAllowed;
    default:
        return DomainRuleError::Kind::invalidHost;
    }
}

// The ASCII form of a name by IDNA 2008, after the mapping of Unicode TR46
// (non-transitional, as browsers do), so that capitals and full-width forms
// read as they look. Throws DomainRuleError.
std::string asciiName(const std::string& name) {
    char* converted = nullptr;
    const int result =
        idn2_to_ascii_8z(name.c_str(), &converted, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    if (result != IDN2_OK) {
        throw DomainRuleError(refusalOf(result));
    }
    const std::unique_ptr<char, Idn2Text> owned(converted);
    return asciiLowercased(converted);
}

// The name in its own letters, undoing each "xn--" label's encoding; none
// when a label does not decode. Decoding checks nothing else.
std::optional<std::string> decodedName(const std::string& ascii) {
    char* converted = nullptr;
    if (idn2_to_unicode_8z8z(ascii.c_str(), &converted, 0) != IDN2_OK) {
        return std::nullopt;
    }
    const std::unique_ptr<char, Idn2Text> owned(converted);
    std::string name(converted);
    if (!isValidUtf8(name)) {
        return std::nullopt;
    }
    return name;
}

// An "xn--" label typed in ASCII stands for a name only when it is what IDNA
// makes of its own decoding: "xn--zz" decodes to nothing, "xn--ls8h" to a
// symbol, "xn--ber-ska" to a capital. Throws DomainRuleError.
void checkEncodedLabels(std::string_view host) {
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string label(host.substr(start, end - start));
        start = end + 1;
        if (!label.starts_with("xn--")) {
            continue;
        }
        const std::optional<std::string> decoded = decodedName(label);
        if (!decoded || decoded->empty() || isAscii(*decoded)) {
            throw DomainRuleError(DomainRuleError::Kind::invalidPunycode);
        }
        std::string encoded;
        try {
            encoded = asciiName(*decoded);
        } catch (const DomainRuleError&) {
            throw DomainRuleError(DomainRuleError::Kind::invalidPunycode);
        }
        if (encoded != label) {
            throw DomainRuleError(DomainRuleError::Kind::invalidPunycode);
        }
    }
}

// Whether a name shows in its own letters without mixing scripts in a way
// that lets it pass for another: one script, or Latin with the scripts of
// Chinese, Japanese or Korean ("highly restrictive" in Unicode TS 39), and
// digits of one kind. "аррӏе.com" mixes Cyrillic with Latin, so it does not.
bool showsSafely(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<USpoofChecker, decltype(&uspoof_close)> checker(uspoof_open(&status),
                                                                          &uspoof_close);
    uspoof_setChecks(checker.get(), USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS, &status);
    uspoof_setRestrictionLevel(checker.get(), USPOOF_HIGHLY_RESTRICTIVE);
    const std::int32_t problems = uspoof_checkUTF8(
        checker.get(), name.data(), static_cast<std::int32_t>(name.size()), nullptr, &status);
    return U_SUCCESS(status) && problems == 0;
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
        if (!isValidUtf8(host)) {
            throw DomainRuleError(Kind::invalidHost);
        }
        host = asciiName(host);
        if (!holdsOnlyHostNameCharacters(host)) {
            throw DomainRuleError(Kind::invalidHost);
        }
    }

    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    // Every leading "www." goes while a name of two labels is left, so that a
    // stored name normalises to itself and the block lists exactly it and its
    // "www." form: "www.www.example.com" is "example.com", "www.www.com" is
    // "www.com".
    while (host.starts_with("www.") && host.find('.', 4) != std::string::npos) {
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
    checkEncodedLabels(host);
    return host;
}

std::string shownName(std::string_view domain) {
    const std::string ascii(domain);
    if (ascii.find("xn--") == std::string::npos) {
        return ascii;
    }
    const std::optional<std::string> unicode = decodedName(ascii);
    if (!unicode || !showsSafely(*unicode)) {
        return ascii;
    }
    // Decoding checks nothing: only a name that leads back to the domain
    // stands for it.
    try {
        return asciiName(*unicode) == ascii ? *unicode : ascii;
    } catch (const DomainRuleError&) {
        return ascii;
    }
}

std::vector<std::string> expandedHosts(const std::vector<std::string>& domains) {
    std::set<std::string> distinct;
    std::optional<DomainRuleError> firstRefusal;
    for (const auto& domain : domains) {
        try {
            distinct.insert(normalize(domain));
        } catch (const DomainRuleError& error) {
            if (!firstRefusal) {
                firstRefusal.emplace(error.kind(), domain);
            }
        }
    }
    // A text that does not normalise (stored by an earlier version, or edited
    // by hand) would block nothing: it leaves the others blocked, and the
    // domain editor says why it is not. Only a list of such texts alone is
    // refused, as it would protect nothing.
    if (distinct.empty() && firstRefusal) {
        throw *firstRefusal;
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
