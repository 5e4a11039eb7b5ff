#pragma once

#include "core/blocking/HostNameRules.h"
#include "core/support/Error.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

enum class DomainRuleErrorKind { empty, credentialsNotAllowed, ipAddressNotAllowed, invalidHost };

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
// trailing dots and without one leading "www.". An internationalised name
// comes in its ASCII form ("münchen.de" gives "xn--mnchen-3ya.de"). Throws
// DomainRuleError.
std::string normalize(std::string_view text);

// How to show a normalised domain to the user: an internationalised one in
// its own letters ("xn--mnchen-3ya.de" as "münchen.de"), any other as it is.
std::string shownName(std::string_view domain);

// Each distinct normalised domain, in ascending order, followed by its "www."
// form where that is itself a valid host name (a domain of 250 characters or
// more has none). Throws the DomainRuleError of the first text that does not
// normalise, naming that text.
std::vector<std::string> expandedHosts(const std::vector<std::string>& domains);

} // namespace DomainRules

} // namespace kestrelane
