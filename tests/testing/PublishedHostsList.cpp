/*
 * Generates the same hosts file text on every run for the same arguments. It has a fixed ten-line
 * header, then blocking lines drawn from a seeded generator, with a blank line and a section
 * heading every 5000 lines.
 */
#include "tests/testing/PublishedHostsList.h"

#include <array>
#include <cstdint>

namespace kestrelane::testing {

std::string publishedHostsList(std::size_t lines, std::string_view lineBreak) {
    static constexpr std::array<std::string_view, 10> header = {
        "# Title: Unified hosts file with base extensions",
        "# This hosts file is a merged collection of hosts from reputable sources.",
        "# Number of unique domains: 150,000",
        "#",
        "127.0.0.1 localhost",
        "127.0.0.1 localhost.localdomain",
        "255.255.255.255 broadcasthost",
        "::1 localhost",
        "fe80::1%lo0 localhost",
        "0.0.0.0 0.0.0.0",
    };
    static constexpr std::array<std::string_view, 8> words = {
        "ads", "track", "metrics", "pixel", "banner", "telemetry", "cdn-ad", "click"};
    static constexpr std::array<std::string_view, 6> tlds = {"com", "net", "org",
                                                             "io",  "de",  "co.uk"};
    std::string text;
    text.reserve(lines * (34 + lineBreak.size()));
    std::uint64_t state = 2026;
    // Each call is a 64-bit linear congruential step that wraps modulo 2^64. It returns the top 31
    // bits, so the fixed seed always yields the same lines.
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state >> 33;
    };
    for (std::size_t line = 0; line < lines; ++line) {
        if (line < header.size()) {
            text += header[line];
        } else if (line % 5000 == 0) {
            // A blank line, then the next section's heading.
        } else if (line % 5000 == 1) {
            text += "# Section " + std::to_string(line / 5000) + " of the merged sources";
        } else {
            const auto value = next();
            text += "0.0.0.0 ";
            text += words[value % words.size()];
            text += '-';
            text += std::to_string(value % 100000);
            text += '.';
            text += words[(value >> 8) % words.size()];
            text += "-network.";
            text += tlds[(value >> 16) % tlds.size()];
        }
        text += lineBreak;
    }
    return text;
}

} // namespace kestrelane::testing
