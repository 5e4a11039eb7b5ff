// Runs inside a private mount namespace set up by EndToEndTests, where /etc
// (and, for the in-place case, /etc/hosts itself) is a bind mount of
// temporary copies. It applies and removes a block through the real runner and
// the real helper and checks name resolution with getent. Before writing
// anything it makes sure that /etc/hosts really is the test's copy. Meanwhile
// another account holds an exclusive lock on everything it can open beside
// the hosts file, as anyone could: the helper must not wait for any of it.

#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/HostsDocument.h"
#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/support/Files.h"
#include "core/support/Process.h"
#include "tests/testing/HostsNamespace.h"
#include "tests/testing/OtherAccount.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestrelane;
namespace fs = std::filesystem;

const fs::path hostsPath = "/etc/hosts";

struct Failure {
    int status;
    std::string message;
};

void require(bool condition, int status, const std::string& message) {
    if (!condition) {
        throw Failure{status, message};
    }
}

struct stat statOf(const fs::path& path) {
    struct stat info {};
    require(::stat(path.c_str(), &info) == 0, 20, "cannot stat " + path.string());
    return info;
}

// A process of another account ("nobody") that holds an exclusive flock on
// each of `paths` it can open, until this goes. locked() says, for each, "locked"
// or why it could not be.
class OtherAccountLocks {
public:
    explicit OtherAccountLocks(const std::vector<fs::path>& paths) {
        int told[2];
        int letGo[2];
        require(::pipe2(told, O_CLOEXEC) == 0 && ::pipe2(letGo, O_CLOEXEC) == 0, 20, "pipe");
        pid_ = ::fork();
        require(pid_ >= 0, 20, "fork");
        if (pid_ == 0) {
            ::close(told[0]);
            ::close(letGo[1]);
            if (!testing::becomeOtherAccount()) {
                ::_exit(1);
            }
            std::string report;
            for (const auto& path : paths) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                report += path.string() + ": " + (locked ? "locked" : std::strerror(errno)) + "\n";
            }
            if (::write(told[1], report.data(), report.size()) < 0) {
                ::_exit(1);
            }
            ::close(told[1]);
            char ignored = 0;
            while (::read(letGo[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(letGo[0]);
        release_ = letGo[1];
        char buffer[4096];
        for (ssize_t count; (count = ::read(told[0], buffer, sizeof buffer)) > 0;) {
            report_.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(told[0]);
    }
    OtherAccountLocks(const OtherAccountLocks&) = delete;
    OtherAccountLocks& operator=(const OtherAccountLocks&) = delete;
    ~OtherAccountLocks() {
        ::close(release_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    bool holds(const fs::path& path) const {
        return report_.find(path.string() + ": locked\n") != std::string::npos;
    }
    const std::string& report() const { return report_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    std::string report_;
};

int run(int argc, char** argv) {
    require(argc == 7, 2,
            "usage: driver rename|in-place|link <token> <helper> <backups> <outer mount "
            "namespace> <domain>");
    const std::string mode = argv[1];
    const std::string token = argv[2];
    const fs::path helperPath = argv[3];
    const fs::path backups = argv[4];
    const std::string outerNamespace = argv[5];
    const std::string domain = argv[6];
    const bool inPlace = mode == "in-place";
    const bool link = mode == "link";

    // Guards: nothing below may run against the machine's own /etc/hosts.
    try {
        testing::requireTestHosts(token, outerNamespace,
                                  inPlace ? testing::HostsLayout::mounted
                                  : link  ? testing::HostsLayout::linkInCopy
                                          : testing::HostsLayout::inCopy);
    } catch (const std::exception& error) {
        throw Failure{10, error.what()};
    }
    const std::string original = readFile(hostsPath);

    const auto inodeBefore = statOf(hostsPath).st_ino;
    auto runner = std::make_shared<LinuxPrivilegedCommandRunner>(
        helperPath, "/nonexistent/pkexec", LinuxPrivilegedCommandRunner::Elevation::direct);
    HostsBlockingEngine engine(hostsPath, backups, runner);
    const auto hosts = DomainRules::expandedHosts({domain});

    // Where the helpers keep their lock, which nobody else may reach.
    const fs::path lockFile = "/run/kestrelane/hosts-helper.lock";
    const std::vector<fs::path> reachable = {"/etc", hostsPath, "/run"};
    std::vector<fs::path> tried = reachable;
    tried.push_back(lockFile);
    std::optional<OtherAccountLocks> other(std::in_place, tried);
    for (const auto& path : reachable) {
        require(other->holds(path), 21, "the other account could not lock " + path.string());
    }

    engine.apply(hosts);
    const std::string applied = readFile(hostsPath);
    // Every byte of the file as it was comes first, unchanged, then the block.
    require(applied.compare(0, original.size(), original) == 0 &&
                HostsDocument(applied).removingManagedBlock() == original,
            30, "the rest of the file changed");
    for (const auto& host : hosts) {
        const auto result = testing::getentHosts(host);
        require(result.exitCode == 0 && result.standardOutput.starts_with("127.0.0.1 ") &&
                    result.standardOutput.find(host) != std::string::npos,
                31, "getent hosts " + host + " answered: " + result.standardOutput);
    }
    const auto info = statOf(hostsPath);
    require((info.st_mode & 07777) == 0644 && info.st_uid == 0 && info.st_gid == 0, 32,
            "owner or mode not root:root 0644");
    require((info.st_ino == inodeBefore) == inPlace, 33,
            inPlace ? "the file was replaced, not rewritten in place"
                    : "the file was rewritten in place, not replaced");
    require(fs::is_symlink(hostsPath) == link, 35, "the symbolic link was replaced");
    require(engine.status(hosts) == BlockingStatus::active, 34, "status is not active");

    // Made by the helper now: still out of the other account's reach.
    other.emplace(tried);
    require(other->report().find(lockFile.string() + ": Permission denied\n") != std::string::npos,
            36, "the other account reached the helpers' lock: " + other->report());

    engine.remove();
    other.reset();
    require(readFile(hostsPath) == original, 40, "removal did not restore the file byte for byte");
    for (const auto& host : hosts) {
        const auto result = testing::getentHosts(host);
        require(result.exitCode == 2, 41,
                "getent hosts " + host + " still answered: " + result.standardOutput);
    }
    require(engine.status({}) == BlockingStatus::inactive, 42, "status is not inactive");
    require(fs::is_symlink(hostsPath) == link, 43, "the symbolic link was replaced");
    for (const auto& entry : fs::directory_iterator("/etc")) {
        require(!entry.path().filename().string().starts_with(".hosts"), 44,
                "left behind: " + entry.path().string());
    }
    std::cout << "end-to-end " << mode << ": ok\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << failure.message << '\n';
        return failure.status;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
