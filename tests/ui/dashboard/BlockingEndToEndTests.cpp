#include "core/support/Files.h"
#include "tests/testing/HostsNamespace.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

// The environment of the driver: its own home and XDG folders, offscreen.
std::vector<std::string> driverEnvironment(const testing::TemporaryDirectory& home) {
    const fs::path runtime = home / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms(0700));
    std::vector<std::string> environment = {
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
        "HOME=" + home.path().string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_STATE_HOME=" + (home / "state").string(),
        "XDG_RUNTIME_DIR=" + runtime.string(),
        "QT_QPA_PLATFORM=offscreen",
    };
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    return environment;
}

// The blocking page over the real runner and helper, as root, with a
// temporary file bound over /etc/hosts in a private mount namespace.
TEST(BlockingPageEndToEnd, StartsAndEndsARealBlockFromThePage) {
    if (const auto reason = testing::hostsNamespaceUnavailable()) {
        GTEST_SKIP() << *reason;
    }
    const std::string realHostsBefore = readFile("/etc/hosts");
    testing::HostsNamespace stage;
    testing::TemporaryDirectory home;
    // The helper runs from a root-owned folder chain, as an installed one does.
    const fs::path helper = stage.install(KESTRELANE_HOSTS_HELPER);

    const auto result = stage.run(KESTRELANE_BLOCKING_E2E_DRIVER,
                                  {stage.token(), stage.outerNamespace(), helper.string(),
                                   stage.scratch("data").string(), "kestrelane-e2e-page.test"},
                                  driverEnvironment(home));

    EXPECT_TRUE(result.succeeded()) << "exit " << result.exitCode.value_or(-1) << "\n"
                                    << result.standardOutput << result.standardError;
    EXPECT_EQ(result.standardOutput, "blocking page end-to-end: ok\n");
    EXPECT_EQ(readFile(stage.hostsFile()), stage.originalHosts());
    EXPECT_EQ(readFile("/etc/hosts"), realHostsBefore);
}

} // namespace
} // namespace kestrelane
