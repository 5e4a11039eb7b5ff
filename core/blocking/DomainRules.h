#pragma once

#include "core/blocking/HostNameRules.h"
#include "core/support/Error.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

enum class DomainRuleErrorKind {
    empty,
    credentialsNotAllowed,
    ipAddressNotAllowed,
    invalidHost,
    invalidPunycode,
    characterNotAllowed,
};

// Why a text cannot be blocked as a website.
class DomainRuleError : public KindedError<DomainRuleErrorKind, ErrorCategory::domainRule> {
public:
    explicit DomainRuleError(Kind kind);
    // The same refusal naming the text refused, for a domain the user is not
    // looking at (one of a group's, or a host handed to the hosts file).
    DomainRuleError(Kind kind, std::string_view domain);
};

// Turns what a user types as a website into the bare host name that block
// lists keep, and a group's domains into the host names written to the hosts
// file. Pure functions; any thread may call them. The checks of a bare host
// name (isIPAddress, isValidHostname, isHostsFileHost) are in HostNameRules.h.
namespace DomainRules {

// The lower-case host name of `text` (a name or a full address), without
// trailing dots and without the leading "www." labels that leave a name of
// two labels or more ("www.www.example.com" gives "example.com", "www.com"
// stays). An internationalised name comes in its ASCII form by IDNA 2008
// ("münchen.de" gives "xn--mnchen-3ya.de"); an "xn--" label typed in ASCII
// must be one that IDNA 2008 makes. Normalising the result gives it again.
// Throws DomainRuleError.
std::string normalize(std::string_view text);

// How to show a normalised domain to the user: an internationalised one in
// its own letters ("xn--mnchen-3ya.de" as "münchen.de") unless they mix
// scripts so that it could pass for another name ("xn--80ak6aa92e.com",
// Cyrillic with Latin); that one and any other as it is.
std::string shownName(std::string_view domain);

// Each distinct normalised domain, in ascending order, followed by its "www."
// form where that is itself a valid host name (a domain of 250 characters or
// more has none). A text that does not normalise is left out; when no text
// normalises, throws the DomainRuleError of the first, naming that text.
std::vector<std::string> expandedHosts(const std::vector<std::string>& domains);

} // namespace DomainRules

} // namespace kestrelane
