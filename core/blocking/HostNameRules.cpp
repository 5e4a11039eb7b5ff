#include "core/blocking/HostNameRules.h"

#include <algorithm>
#include <cstdint>
#include <optional>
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

// The value of one part of an address in the number forms that resolvers
// (inet_aton) and browsers take: "0x" and hexadecimal digits, "0" and octal
// digits, or decimal digits. None for anything else, or above 2^32 - 1.
std::optional<std::uint32_t> addressNumber(std::string_view part) {
    unsigned base = 10;
    if (part.starts_with("0x") || part.starts_with("0X")) {
        base = 16;
        part.remove_prefix(2); // "0x" alone is 0
    } else if (part.size() > 1 && part.front() == '0') {
        base = 8;
        part.remove_prefix(1);
    } else if (part.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : part) {
        const unsigned digit = isAsciiDigit(c)          ? static_cast<unsigned>(c - '0')
                               : (c >= 'a' && c <= 'f') ? static_cast<unsigned>(c - 'a' + 10)
                               : (c >= 'A' && c <= 'F') ? static_cast<unsigned>(c - 'A' + 10)
                                                        : base;
        if (digit >= base) {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > 0xFFFF'FFFF) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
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

// One to four parts in the number forms, every part but the last one byte,
// the last one the bytes that are left ("1.2.65535" is 1.2.255.255).
bool isShortOrNumberFormAddress(const std::vector<std::string_view>& parts) {
    if (parts.empty() || parts.size() > 4) {
        return false;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<std::uint32_t> value = addressNumber(parts[i]);
        const bool last = i + 1 == parts.size();
        const std::uint64_t limit =
            last ? (std::uint64_t{1} << (8 * (5 - parts.size()))) - 1 : std::uint64_t{255};
        if (!value || *value > limit) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace DomainRules {

bool isIPAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos) {
        return true;
    }
    std::vector<std::string_view> pieces = split(host, '.');
    // A resolver reads the short forms too, so blocking their name would do
    // nothing: "127.1", "0x7f.0.0.1", "1.2.3" are addresses.
    if (isShortOrNumberFormAddress(pieces)) {
        return true;
    }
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
