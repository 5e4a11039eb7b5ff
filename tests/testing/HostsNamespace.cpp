#include "tests/testing/HostsNamespace.h"

#include "core/support/Files.h"
#include "core/support/Uuid.h"
#include "tests/testing/MountTable.h"
#include "tests/testing/NotRunHere.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane::testing {

namespace fs = std::filesystem;

namespace {

const fs::path unshareProgram = "/usr/bin/unshare";
const char* const installFolder = "kestrelane-e2e-bin";

// Binds the copy of /etc over /etc and the hosts file, if any, over
// /etc/hosts, mounts an empty /run of its own (marked with the token) where
// the helper keeps its lock and no name cache answers, then becomes the
// driver.
const char* const namespaceScript = R"(set -eu
etc_copy=$1; hosts_file=$2; token=$3; shift 3
mount --bind "$etc_copy" /etc
if [ -n "$hosts_file" ]; then mount --bind "$hosts_file" /etc/hosts; fi
mount -t tmpfs -o mode=0755 none /run
: > "/run/kestrelane-e2e-$token"
exec "$@"
)";

std::string mountNamespace() {
    std::error_code error;
    const fs::path link = fs::read_symlink("/proc/self/ns/mnt", error);
    if (error) {
        throw std::runtime_error("cannot read /proc/self/ns/mnt: " + error.message());
    }
    return link.string();
}

// The mount that `path` itself (a symbolic link, not where it leads) lies on;
// none where the kernel does not say (before Linux 5.8).
std::optional<std::uint64_t> mountOf(const fs::path& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) {
        throw std::runtime_error("cannot examine " + path.string() + ": " + std::strerror(errno));
    }
    if ((info.stx_mask & STATX_MNT_ID) == 0) {
        return std::nullopt;
    }
    return info.stx_mnt_id;
}

// Whether `path`, as this process sees it, is a mount point: it lies on
// another mount than its folder. Where the kernel does not tell mounts
// apart, whether the mount table lists one there.
bool isMountPoint(const std::string& path) {
    const auto mount = mountOf(path);
    const auto folderMount = mountOf(fs::path(path).parent_path());
    if (!mount || !folderMount) {
        return listedAsMountPoint(path);
    }
    return *mount != *folderMount;
}

void require(bool condition, const std::string& message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}

} // namespace

std::optional<std::string> hostsNamespaceUnavailable(HostsLayout layout) {
    if (::geteuid() != 0) {
        return notRunHere(NotRunCause::rootNeeded, "to create a private mount namespace");
    }
    if (::access(unshareProgram.c_str(), X_OK) != 0 || ::access("/usr/bin/getent", X_OK) != 0) {
        return notRunHere(NotRunCause::toolMissing, "needs /usr/bin/unshare and /usr/bin/getent");
    }
    // Inside, the check that /etc/hosts is the copy's own file would take
    // the hidden mount for the file seen.
    if (layout != HostsLayout::mounted && listedAsMountPoint("/etc/hosts") &&
        (!mountOf("/etc/hosts") || !mountOf("/etc"))) {
        return notRunHere(NotRunCause::notOnThisSystem,
                          "/etc/hosts is a mount here (containers bind-mount it), and this kernel "
                          "cannot tell whether the file seen is one");
    }
    ProcessRequest probe;
    probe.program = unshareProgram;
    probe.arguments = {"-m", "--propagation",           "private", "/bin/sh",
                       "-c", "mount -t tmpfs none /mnt"};
    const auto result = runProcess(probe);
    if (!result.succeeded()) {
        return notRunHere(privateMountsRefused(),
                          "private mount namespaces are refused here: " + result.standardError);
    }
    return std::nullopt;
}

HostsNamespace::HostsNamespace(HostsLayout layout, const std::string& extraLines)
    : etcCopy_(dir_ / "etc"), token_(Uuid::random().text()), outerNamespace_(mountNamespace()),
      layout_(layout) {
    fs::create_directories(etcCopy_);
    fs::permissions(etcCopy_, fs::perms(0755));
    ProcessRequest copy;
    copy.program = "/bin/cp";
    copy.arguments = {"-a", "/etc/.", etcCopy_.string()};
    const auto copied = runProcess(copy);
    if (!copied.succeeded()) {
        throw std::runtime_error("cannot copy /etc: " + copied.standardError);
    }
    // Files of the copy are replaced, never written through: the copy may
    // hold symbolic links to files outside it.
    const auto replaceInCopy = [&](const std::string& name, const std::string& text) {
        fs::remove(etcCopy_ / name);
        writeTextFile(etcCopy_ / name, text);
    };
    replaceInCopy("kestrelane-e2e-" + token_, "");
    // Name lookups inside read the hosts file only: no DNS server is asked
    // and no cache answers from the real file.
    replaceInCopy("nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n");
    originalHosts_ = "127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n# kestrelane-e2e " +
                     token_ + "\n" + extraLines;
    switch (layout) {
    case HostsLayout::mounted:
        replaceInCopy("hosts", "127.0.0.1 localhost\n");
        hostsFile_ = dir_ / "mounted-hosts";
        writeTextFile(hostsFile_, originalHosts_);
        break;
    case HostsLayout::inCopy:
        replaceInCopy("hosts", originalHosts_);
        hostsFile_ = etcCopy_ / "hosts";
        break;
    case HostsLayout::linkInCopy:
        replaceInCopy("hosts.target", originalHosts_);
        fs::remove(etcCopy_ / "hosts");
        fs::create_symlink("hosts.target", etcCopy_ / "hosts");
        hostsFile_ = etcCopy_ / "hosts.target";
        break;
    }
}

HostsNamespace::~HostsNamespace() {
    // Before the temporary folder goes: its cleanup follows symbolic links
    // when it fixes permissions, and /etc holds many.
    std::error_code ignored;
    fs::remove_all(etcCopy_, ignored);
}

fs::path HostsNamespace::install(const fs::path& program, std::string_view folderName) const {
    const fs::path name = folderName.empty() ? fs::path(installFolder) : fs::path(folderName);
    const fs::path folder = etcCopy_ / name;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0755));
    const fs::path target = folder / program.filename();
    fs::copy_file(program, target, fs::copy_options::overwrite_existing);
    if (::chown(target.c_str(), 0, 0) != 0 || ::chown(folder.c_str(), 0, 0) != 0) {
        throw std::runtime_error("cannot give " + target.string() + " to root");
    }
    fs::permissions(target, fs::perms(0755));
    return fs::path("/etc") / name / program.filename();
}

ProcessResult HostsNamespace::run(const fs::path& program, std::vector<std::string> arguments,
                                  std::vector<std::string> environment) const {
    ProcessRequest request;
    request.program = unshareProgram;
    request.arguments = {"-m",
                         "--propagation",
                         "private",
                         "/bin/sh",
                         "-c",
                         namespaceScript,
                         "kestrelane-e2e",
                         etcCopy_.string(),
                         layout_ == HostsLayout::mounted ? hostsFile_.string() : std::string(),
                         token_,
                         program.string()};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.environment = std::move(environment);
    request.standardOutput = ProcessRequest::Output::capture;
    request.timeLimit = std::chrono::minutes(2);
    return runProcess(request);
}

void requireTestHosts(const std::string& token, const std::string& outerNamespace,
                      HostsLayout layout) {
    require(mountNamespace() != outerNamespace, "not in a private mount namespace");
    require(fs::exists("/etc/kestrelane-e2e-" + token), "/etc is not the test's copy");
    require(fs::exists("/run/kestrelane-e2e-" + token), "/run is not the namespace's own");
    require(readFile("/etc/hosts").find("# kestrelane-e2e " + token + "\n") != std::string::npos,
            "/etc/hosts is not the test's file");
    const bool mounted = layout == HostsLayout::mounted;
    require(isMountPoint("/etc") && (!mounted || isMountPoint("/etc/hosts")),
            "the expected mounts are missing");
    require(mounted || !isMountPoint("/etc/hosts"), "/etc/hosts is unexpectedly a mount");
    const bool link = layout == HostsLayout::linkInCopy;
    require(fs::is_symlink("/etc/hosts") == link,
            link ? "/etc/hosts is not a symbolic link" : "/etc/hosts is a symbolic link");
}

ProcessResult getentHosts(const std::string& name) {
    ProcessRequest request;
    request.program = "/usr/bin/getent";
    request.arguments = {"hosts", name};
    request.standardOutput = ProcessRequest::Output::capture;
    return runProcess(request);
}

} // namespace kestrelane::testing
