#include "core/support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

// What `readelf <option> --wide` prints about the built helper, line by line.
std::vector<std::string> readelf(const std::string& option) {
    ProcessRequest request;
    request.program = "/usr/bin/readelf";
    request.arguments = {option, "--wide", KESTRELANE_HOSTS_HELPER};
    request.environment = std::vector<std::string>{"LC_ALL=C"};
    request.standardOutput = ProcessRequest::Output::capture;
    const ProcessResult result = runProcess(request);
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    std::vector<std::string> lines;
    std::istringstream text(result.standardOutput);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool anyLineHas(const std::vector<std::string>& lines, const std::string& first,
                const std::string& second = {}) {
    for (const std::string& line : lines) {
        const std::size_t at = line.find(first);
        if (at != std::string::npos && line.find(second, at + first.size()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The shared libraries the built helper names (its NEEDED entries).
std::vector<std::string> neededLibraries() {
    std::vector<std::string> libraries;
    for (const std::string& line : readelf("--dynamic")) {
        // " 0x0000000000000001 (NEEDED)  Shared library: [libc.so.6]"
        const std::size_t open = line.find('[');
        const std::size_t close = line.find(']', open);
        if (line.find("(NEEDED)") != std::string::npos && close != std::string::npos) {
            libraries.push_back(line.substr(open + 1, close - open - 1));
        }
    }
    return libraries;
}

// The helper runs as root, so it loads no library it does not use: none of
// the parsers, ICU or Qt that the programs around it need.
TEST(HelperLinkTests, TheRootHelperLoadsNoParserLocaleOrGuiLibrary) {
    const std::vector<std::string> libraries = neededLibraries();
    ASSERT_FALSE(libraries.empty()); // the C library at least
    for (const std::string& library : libraries) {
        for (const char* unwanted : {"simdjson", "icu", "uriparser", "Qt"}) {
            EXPECT_EQ(library.find(unwanted), std::string::npos) << library;
        }
    }
}

// The one program that runs as root is built with the usual hardening,
// whatever the build type.
TEST(HelperLinkTests, TheRootHelperIsBuiltHardened) {
    const auto header = readelf("--file-header");
    EXPECT_TRUE(anyLineHas(header, "Type:", "DYN")) << "not a position-independent executable";

    const auto segments = readelf("--program-headers");
    EXPECT_TRUE(anyLineHas(segments, "GNU_RELRO")) << "no read-only relocations (RELRO)";

    // Every symbol bound at start, so that the whole relocated part is made
    // read-only (full RELRO).
    const auto dynamic = readelf("--dynamic");
    EXPECT_TRUE(anyLineHas(dynamic, "(FLAGS)", "BIND_NOW") || anyLineHas(dynamic, "(BIND_NOW)"))
        << "no BIND_NOW";
    EXPECT_TRUE(anyLineHas(dynamic, "(FLAGS_1)", "NOW")) << "no NOW in FLAGS_1";
    EXPECT_TRUE(anyLineHas(dynamic, "(FLAGS_1)", "PIE")) << "no PIE in FLAGS_1";

    // The stack protector's failure handler. (_FORTIFY_SOURCE leaves a mark
    // only where a call's sizes cannot be proven safe at compile time, so the
    // helper's sources check at compile time that it is in force.)
    const auto symbols = readelf("--dyn-syms");
    EXPECT_TRUE(anyLineHas(symbols, " __stack_chk_fail")) << "no stack protector";
}

} // namespace
} // namespace kestrelane
