// kestrelane-hosts-helper: replaces Kestrelane's managed block in /etc/hosts.
// Started as root (through pkexec, or directly by a root process) with no
// arguments and the complete new hosts text on standard input, or with
// --remove-block alone to take the block out (scripts/uninstall does).

#include "core/blocking/HostsHelperLocation.h"
#include "helper/HostsHelper.h"

#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    using namespace kestrelane;
    ::umask(022);
    if (::geteuid() != 0) {
        std::cerr << "kestrelane-hosts-helper must run as root.\n";
        return 1;
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = helper::runHostsHelper(
        arguments, STDIN_FILENO, std::cerr, std::string(systemHostsFile), helper::FileOwner{0, 0},
        helper::HelperLockPlace{std::string(helper::systemHelperLockFolder)});
    if (status == 0) {
        helper::flushDnsCaches();
    }
    return status;
}
