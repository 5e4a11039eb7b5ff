/*
 * Runs work as a fixed unprivileged account in a forked child and reports success through its exit
 * status. plantForeignDataFolder uses it to leave a world-writable folder whose state.json links
 * to a file that account owns.
 */
#include "tests/testing/OtherAccount.h"

#include "core/support/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelane::testing {

bool canActAsOtherAccount() {
    return ::geteuid() == 0;
}

bool becomeOtherAccount() {
    // Groups are dropped and set while still root, because once the user IDs change, setgroups and
    // setresgid would no longer be permitted.
    return ::setgroups(0, nullptr) == 0 &&
           ::setresgid(otherAccount, otherAccount, otherAccount) == 0 &&
           ::setresuid(otherAccount, otherAccount, otherAccount) == 0;
}

bool asOtherAccount(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        ::_exit(becomeOtherAccount() && work() ? 0 : 1);
    }
    int status = 0;
    pid_t ended = -1;
    do {
        ended = ::waitpid(child, &status, 0);
    } while (ended < 0 && errno == EINTR);
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool plantForeignDataFolder(const std::filesystem::path& dataFolder,
                            const std::filesystem::path& planted, const std::string& text) {
    const std::filesystem::path link = dataFolder / "state.json";
    return asOtherAccount([&] {
        FileDescriptor fd(::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
        const bool written =
            fd && ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // chmod follows mkdir because the umask may clear bits of the 0777 that mkdir asks for.
        return written && fd.close() == 0 && ::mkdir(dataFolder.c_str(), 0777) == 0 &&
               ::chmod(dataFolder.c_str(), 0777) == 0 &&
               ::symlink(planted.c_str(), link.c_str()) == 0;
    });
}

} // namespace kestrelane::testing
