#include "tests/testing/NotRunHere.h"

#include "tests/testing/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrelane::testing {

namespace {

std::string_view causeText(NotRunCause cause) {
    switch (cause) {
    case NotRunCause::rootNeeded:
        return "root needed";
    case NotRunCause::noMountNamespaces:
        return "no mount namespaces";
    case NotRunCause::rootNotMounted:
        return "/ not a mount point";
    case NotRunCause::noDisplay:
        return "no display";
    case NotRunCause::toolMissing:
        return "tool missing";
    case NotRunCause::notOnThisSystem:
        return "not on this system";
    }
    return "unknown";
}

// Whether "/" as this process sees it is the root of a mount. Where the
// kernel does not say (before Linux 5.8), whether the mount table lists a
// mount at "/" (a chroot's table lists only the mounts inside it).
bool rootIsAMountPoint() {
    struct statx info {};
    if (::statx(AT_FDCWD, "/", 0, 0, &info) == 0 &&
        (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    return listedAsMountPoint("/");
}

} // namespace

NotRunCause privateMountsRefused() {
    return rootIsAMountPoint() ? NotRunCause::noMountNamespaces : NotRunCause::rootNotMounted;
}

std::string notRunHere(NotRunCause cause, std::string_view detail) {
    std::string text = "[not run here: ";
    text += causeText(cause);
    text += "] ";
    text += detail;
    return text;
}

} // namespace kestrelane::testing
