#pragma once

#include <string>

namespace kestrelane::testing {

// Whether this process's mount table (/proc/self/mountinfo) lists a mount at
// `path`, as this process sees paths. A mount that a later one hides stays
// listed: where a container bind-mounts /etc/hosts, it is listed as
// /etc/hosts even under a copy of /etc bound over /etc. A chroot's table
// lists only the mounts inside it.
bool listedAsMountPoint(const std::string& path);

} // namespace kestrelane::testing
