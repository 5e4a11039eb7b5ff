#pragma once

#include "support/Error.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

// Why a text cannot be blocked as a website.
class DomainRuleError : public Error {
public:
    enum class Kind { empty, credentialsNotAllowed, ipAddressNotAllowed, invalidHost };

    explicit DomainRuleError(Kind kind);

    Kind kind() const { return kind_; }
    bool operator==(const DomainRuleError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

// Turns what a user types as a website into the bare host name that block
// lists keep, and a group's domains into the host names written to the hosts
// file. Pure functions; any thread may call them.
namespace DomainRules {

// The lower-case host name of `text` (a name or a full address), without
// trailing dots and without one leading "www.". Throws DomainRuleError.
std::string normalize(std::string_view text);

// Each distinct normalised domain, in ascending order, followed by its "www."
// form. Throws the DomainRuleError of the first text that does not normalise.
std::vector<std::string> expandedHosts(const std::vector<std::string>& domains);

// Whether a lower-case host is an IP address: anything holding ":" (IPv6), or
// four dot-separated decimal numbers in 0...255 (empty pieces ignored).
bool isIPAddress(std::string_view host);

// Whether a lower-case host is a valid host name: at most 253 characters, at
// least one ".", no empty label, labels of 1 to 63 ASCII letters, digits and
// "-" that neither begin nor end with "-".
bool isValidHostname(std::string_view host);

// Whether `host` may stand on a "127.0.0.1 <host>" line of the hosts file: a
// valid host name (isValidHostname) in lower case that is not an IP address.
// This is the guard that keeps anything but a host name (white space, line
// breaks, "#", "localhost", an address) out of the file.
bool isHostsFileHost(std::string_view host);

} // namespace DomainRules

} // namespace kestrelane
