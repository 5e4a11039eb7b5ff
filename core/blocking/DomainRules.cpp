#include "DomainRules.h"

#include "support/Text.h"

#include <uriparser/Uri.h>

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

} // namespace

DomainRuleError::DomainRuleError(Kind kind) : Error(messageFor(kind)), kind_(kind) {}

DomainRuleError::DomainRuleError(Kind kind, std::string_view domain)
    : Error(messageFor(kind) + " (\"" + shownExcerpt(domain, 300) + "\")"), kind_(kind) {}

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
