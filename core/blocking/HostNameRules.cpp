#include "core/blocking/HostNameRules.h"

#include <algorithm>
#include <vector>

namespace kestrelane {

namespace {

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

} // namespace

namespace DomainRules {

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
