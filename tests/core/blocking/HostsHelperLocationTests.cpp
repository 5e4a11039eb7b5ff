/*
 * Checks, in a temporary folder, which path locateHostsHelper returns for a given program and
 * installed place. The installed file wins whenever it exists. Failing that, a helper file in a
 * "helper" folder beside the program's own folder is taken. Otherwise the installed path comes
 * back even though nothing is there. Files are written empty, so only whether a file exists at a
 * path, and whether it is a file, decides each case.
 */
#include "core/blocking/HostsHelperLocation.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

TEST(HostsHelperLocationTests, FindsTheInstalledHelperThenTheBuildTreeOne) {
    struct Case {
        std::string name;
        std::vector<std::string> files;
        std::string executable;
        std::string expected;
    };
    // Relative to the temporary folder, and passed as the installed place in every case, so the
    // real configured path is never consulted by the loop.
    const std::string installed = "usr/libexec/kestrelane/kestrelane-hosts-helper";
    const Case cases[] = {
        {"installed", {"usr/bin/kestrelanectl", installed}, "usr/bin/kestrelanectl", installed},
        {"build tree, command-line tool",
         {"build/ci/cli/kestrelanectl", "build/ci/helper/kestrelane-hosts-helper"},
         "build/ci/cli/kestrelanectl",
         "build/ci/helper/kestrelane-hosts-helper"},
        {"build tree, app",
         {"build/release/app/kestrelane", "build/release/helper/kestrelane-hosts-helper"},
         "build/release/app/kestrelane",
         "build/release/helper/kestrelane-hosts-helper"},
        {"installed wins over the build tree",
         {"build/cli/x", "build/helper/kestrelane-hosts-helper", installed},
         "build/cli/x",
         installed},
        // A libexec folder beside the program is only a folder the user can
        // write: it is never looked at.
        {"libexec in the build tree is ignored",
         {"build/cli/x", "build/libexec/kestrelane/kestrelane-hosts-helper"},
         "build/cli/x",
         installed},
        {"none: the installed place",
         {"p/bin/x", "p/bin/kestrelane-hosts-helper"},
         "p/bin/x",
         installed},
        {"a folder is no helper",
         {"p/bin/x", "p/helper/kestrelane-hosts-helper/file"},
         "p/bin/x",
         installed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory dir;
        for (const auto& file : c.files) {
            // Writing "p/helper/kestrelane-hosts-helper/file" leaves a folder, not a file, under
            // the helper's name, which must not count as a helper.
            testing::writeTextFile(dir / file, "");
        }
        // Both arguments and the expectation are joined to the same folder, e.g.
        // dir/build/ci/helper/kestrelane-hosts-helper for the command-line case.
        EXPECT_EQ(locateHostsHelper(dir / c.executable, dir / installed), dir / c.expected);
    }
    // The configured place is absolute and ends in the helper's own name.
    EXPECT_TRUE(installedHostsHelperPath().is_absolute());
    EXPECT_EQ(installedHostsHelperPath().filename(), hostsHelperName);
    EXPECT_EQ(installedHostsHelperPath().parent_path().filename(), "kestrelane");
}

} // namespace
} // namespace kestrelane
