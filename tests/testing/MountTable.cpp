/*
 * Scans this process's mount table line by line for an entry whose mount point field equals the
 * path; an unreadable table yields false.
 */
#include "tests/testing/MountTable.h"

#include <fstream>
#include <sstream>

namespace kestrelane::testing {

bool listedAsMountPoint(const std::string& path) {
    std::ifstream mountInfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountInfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        fields >> id >> parent >> device >> root >> mountPoint;
        if (mountPoint == path) {
            return true;
        }
    }
    return false;
}

} // namespace kestrelane::testing
