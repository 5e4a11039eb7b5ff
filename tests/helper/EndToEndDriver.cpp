// Runs inside a private mount namespace set up by EndToEndTests, where /etc
// (and, for the in-place case, /etc/hosts itself) is a bind mount of
// temporary copies. It applies and removes a block through the real runner and
// the real helper and checks name resolution with getent. Before writing
// anything it makes sure that /etc/hosts really is the test's copy.

#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/HostsDocument.h"
#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/support/Files.h"
#include "core/support/Process.h"
#include "tests/testing/HostsNamespace.h"

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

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

    engine.remove();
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
