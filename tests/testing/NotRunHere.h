#pragma once

#include <string>
#include <string_view>

namespace kestrelane::testing {

// Why a test cannot run on this machine. scripts/test counts the tests that
// ctest reports skipped by the cause each names in its output, in the fixed
// form "[not run here: <cause>] <detail>" that notRunHere writes: pass its
// text to GTEST_SKIP() (a script that skips with exit 77 prints the same form).
enum class NotRunCause {
    rootNeeded,        // as a normal user
    noMountNamespaces, // private mount namespaces refused (a container)
    rootNotMounted,    // "/" is no mount of its own (a chroot): nothing can be made private
    noDisplay,         // no X server to start (Xvfb)
    toolMissing,       // a program the test drives is not installed
    notOnThisSystem,   // a kernel feature or file system the test needs
};

std::string notRunHere(NotRunCause cause, std::string_view detail);

// Why private mounts failed here: "/" is no mount point (a chroot, where no
// mount can be made private), else namespaces are refused (a container).
NotRunCause privateMountsRefused();

} // namespace kestrelane::testing
