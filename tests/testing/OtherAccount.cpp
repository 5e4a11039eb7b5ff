#include "tests/testing/OtherAccount.h"

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelane::testing {

bool canActAsOtherAccount() {
    return ::geteuid() == 0;
}

bool asOtherAccount(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        const bool became = ::setgroups(0, nullptr) == 0 &&
                            ::setresgid(otherAccount, otherAccount, otherAccount) == 0 &&
                            ::setresuid(otherAccount, otherAccount, otherAccount) == 0;
        ::_exit(became && work() ? 0 : 1);
    }
    int status = 0;
    pid_t ended = -1;
    do {
        ended = ::waitpid(child, &status, 0);
    } while (ended < 0 && errno == EINTR);
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kestrelane::testing
