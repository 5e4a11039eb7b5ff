#include "support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

// The shared libraries the built helper names (its NEEDED entries).
std::vector<std::string> neededLibraries(const std::string& program) {
    ProcessRequest request;
    request.program = "/usr/bin/readelf";
    request.arguments = {"--dynamic", "--wide", program};
    request.environment = std::vector<std::string>{"LC_ALL=C"};
    request.standardOutput = ProcessRequest::Output::capture;
    const ProcessResult result = runProcess(request);
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    std::vector<std::string> libraries;
    std::istringstream lines(result.standardOutput);
    for (std::string line; std::getline(lines, line);) {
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
    const std::vector<std::string> libraries = neededLibraries(KESTRELANE_HOSTS_HELPER);
    ASSERT_FALSE(libraries.empty()); // the C library at least
    for (const std::string& library : libraries) {
        for (const char* unwanted : {"simdjson", "icu", "uriparser", "Qt"}) {
            EXPECT_EQ(library.find(unwanted), std::string::npos) << library;
        }
    }
}

} // namespace
} // namespace kestrelane
