#pragma once

#include <string_view>

namespace kestrelane {

// What may stand as a host name, apart from how a user's text becomes one
// (DomainRules::normalize): these need no URL parsing, so the root helper
// checks its input with them and links nothing more. Pure functions; any
// thread may call them.
namespace DomainRules {

// Whether a lower-case host is an IP address: anything holding ":" (IPv6);
// four dot-separated decimal numbers in 0...255 (empty pieces ignored); or
// one to four parts that resolvers and browsers read as an IPv4 address, in
// decimal, octal ("0177") or hexadecimal ("0x7f"), every part but the last one
// byte and the last the bytes left ("127.1", "0x7f.0.0.1", "1.2.3").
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
