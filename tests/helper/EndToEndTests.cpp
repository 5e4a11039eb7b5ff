#include "support/Files.h"
#include "support/Process.h"
#include "support/ProtectedPath.h"
#include "support/Uuid.h"
#include "testing/PublishedHostsList.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// The real runner and helper, run as root inside a private mount namespace in
// which a copy of /etc is bound over /etc. Every write lands in that copy; the
// mounts vanish with the namespace, whatever happens inside it, and the driver
// refuses to write unless it sees the copy's marker file and token.
const char* const namespaceScript = R"(set -eu
etc_copy=$1; hosts_file=$2; shift 2
mount --bind "$etc_copy" /etc
if [ -n "$hosts_file" ]; then mount --bind "$hosts_file" /etc/hosts; fi
if [ -d /run/nscd ]; then mount -t tmpfs none /run/nscd; fi
exec "$@"
)";

const fs::path unshareProgram = "/usr/bin/unshare";

// Removes the copy of /etc before the temporary folder goes: that cleanup
// follows symbolic links when it fixes permissions, and /etc holds many.
class RemoveTree {
public:
    explicit RemoveTree(fs::path path) : path_(std::move(path)) {}
    ~RemoveTree() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};

std::optional<std::string> namespacesUnavailable() {
    if (::geteuid() != 0) {
        return "needs root to create a private mount namespace";
    }
    if (::access(unshareProgram.c_str(), X_OK) != 0 || ::access("/usr/bin/getent", X_OK) != 0) {
        return "needs /usr/bin/unshare and /usr/bin/getent";
    }
    ProcessRequest probe;
    probe.program = unshareProgram;
    probe.arguments = {"-m", "--propagation",           "private", "/bin/sh",
                       "-c", "mount -t tmpfs none /mnt"};
    const auto result = runProcess(probe);
    if (!result.succeeded()) {
        return "private mount namespaces are not available here: " + result.standardError;
    }
    return std::nullopt;
}

enum class Scenario { rename, inPlace, link };

// `lines` are the administrator's lines below the usual ones.
void runScenario(Scenario kind, const std::string& lines = {}) {
    const bool inPlace = kind == Scenario::inPlace;
    const char* const mode = inPlace ? "in-place" : kind == Scenario::link ? "link" : "rename";
    if (const auto reason = namespacesUnavailable()) {
        GTEST_SKIP() << "End-to-end hosts test skipped: " << *reason;
    }
    const std::string realHostsBefore = readFile("/etc/hosts");

    TemporaryDirectory dir;
    const fs::path etcCopy = dir / "etc";
    const RemoveTree removeCopy(etcCopy);
    ProcessRequest copy;
    copy.program = "/bin/cp";
    copy.arguments = {"-a", "/etc/.", etcCopy.string()};
    fs::create_directories(etcCopy);
    const auto copied = runProcess(copy);
    ASSERT_TRUE(copied.succeeded()) << copied.standardError;

    const std::string token = Uuid::random().text();
    const std::string fixture = "127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n"
                                "# kestrelane-e2e " +
                                token + "\n" + lines;
    // Files of the copy are replaced, never written through: the copy may hold
    // symbolic links to files outside it.
    const auto replaceInCopy = [&](const std::string& name, const std::string& text) {
        fs::remove(etcCopy / name);
        testing::writeTextFile(etcCopy / name, text);
    };
    replaceInCopy("kestrelane-e2e-" + token, "");
    // Name lookups inside the namespace read the hosts file only: no DNS
    // server is asked and no cache answers from the real file.
    replaceInCopy("nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n");
    const fs::path mountedHosts = dir / "mounted-hosts";
    fs::path writtenHosts = etcCopy / "hosts";
    if (inPlace) {
        replaceInCopy("hosts", "127.0.0.1 localhost\n");
        testing::writeTextFile(mountedHosts, fixture);
        writtenHosts = mountedHosts;
    } else if (kind == Scenario::link) {
        replaceInCopy("hosts.target", fixture);
        fs::remove(etcCopy / "hosts");
        fs::create_symlink("hosts.target", etcCopy / "hosts");
        writtenHosts = etcCopy / "hosts.target";
    } else {
        replaceInCopy("hosts", fixture);
    }

    // Root runs only a helper that nobody but root can change, and the build
    // tree may lie below folders that others can write: the test runs a copy
    // in a root-owned folder of its own.
    const fs::path helper = dir / "libexec" / "kestrelane-hosts-helper";
    fs::create_directories(helper.parent_path());
    fs::permissions(helper.parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
    fs::copy_file(KESTRELANE_HOSTS_HELPER, helper);
    ASSERT_NO_THROW(protectedFilePath(helper))
        << "the temporary folder must lie below folders only root can change";

    std::error_code error;
    const std::string outerNamespace = fs::read_symlink("/proc/self/ns/mnt", error).string();
    ASSERT_FALSE(error);

    ProcessRequest scenario;
    scenario.program = unshareProgram;
    scenario.arguments = {"-m",
                          "--propagation",
                          "private",
                          "/bin/sh",
                          "-c",
                          namespaceScript,
                          "kestrelane-e2e",
                          etcCopy.string(),
                          inPlace ? mountedHosts.string() : std::string(),
                          KESTRELANE_E2E_DRIVER,
                          mode,
                          token,
                          helper.string(),
                          (dir / "Backups").string(),
                          outerNamespace,
                          "Kestrelane-E2E-Blocked.test"};
    scenario.standardOutput = ProcessRequest::Output::capture;
    scenario.timeLimit = std::chrono::minutes(2);
    const auto result = runProcess(scenario);
    EXPECT_TRUE(result.succeeded()) << "exit " << result.exitCode.value_or(-1) << "\n"
                                    << result.standardOutput << result.standardError;
    EXPECT_EQ(result.standardOutput, std::string("end-to-end ") + mode + ": ok\n");

    // The copy holds the original text again, and each of the two changes
    // left its backup.
    EXPECT_TRUE(readFile(writtenHosts) == fixture) << "the hosts file did not come back as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Backups", error), {}), 2);
    EXPECT_EQ(readFile("/etc/hosts"), realHostsBefore);
}

TEST(EndToEndTests, ReplacesACopyOfEtcHostsByRename) {
    runScenario(Scenario::rename);
}

TEST(EndToEndTests, RewritesABindMountedHostsFileInPlace) {
    runScenario(Scenario::inPlace);
}

TEST(EndToEndTests, WritesTheFileASymbolicLinkLeadsToAndKeepsTheLink) {
    runScenario(Scenario::link);
}

// Published ad-blocking lists run to hundreds of thousands of lines.
TEST(EndToEndTests, BlocksBesideAPublishedListOf150000Lines) {
    runScenario(Scenario::rename, testing::publishedHostsList(150'000));
}

} // namespace
} // namespace kestrelane
