#include "blocking/HostsHelperLocation.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

TEST(HostsHelperLocationTests, FindsTheInstalledHelperThenTheBuildTreeOne) {
    struct Case {
        std::string name;
        std::vector<std::string> files;
        std::string executable;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"installed",
         {"usr/bin/kestrelanectl", "usr/libexec/kestrelane/kestrelane-hosts-helper"},
         "usr/bin/kestrelanectl",
         "usr/libexec/kestrelane/kestrelane-hosts-helper"},
        {"build tree, command-line tool",
         {"build/ci/cli/kestrelanectl", "build/ci/helper/kestrelane-hosts-helper"},
         "build/ci/cli/kestrelanectl",
         "build/ci/helper/kestrelane-hosts-helper"},
        {"build tree, app",
         {"build/release/app/kestrelane", "build/release/helper/kestrelane-hosts-helper"},
         "build/release/app/kestrelane",
         "build/release/helper/kestrelane-hosts-helper"},
        {"installed wins",
         {"p/bin/x", "p/libexec/kestrelane/kestrelane-hosts-helper",
          "p/helper/kestrelane-hosts-helper"},
         "p/bin/x",
         "p/libexec/kestrelane/kestrelane-hosts-helper"},
        {"none", {"p/bin/x", "p/bin/kestrelane-hosts-helper"}, "p/bin/x", std::nullopt},
        {"a folder is no helper",
         {"p/bin/x", "p/helper/kestrelane-hosts-helper/file"},
         "p/bin/x",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory dir;
        for (const auto& file : c.files) {
            testing::writeTextFile(dir / file, "");
        }
        const auto found = locateHostsHelper(dir / c.executable);
        if (c.expected) {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, dir / *c.expected);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

} // namespace
} // namespace kestrelane
