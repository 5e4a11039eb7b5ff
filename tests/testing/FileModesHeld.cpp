/*
 * Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the calling thread's effective capabilities
 * for the object's lifetime. The destructor writes back the saved sets, but only if the drop
 * succeeded.
 */
#include "tests/testing/FileModesHeld.h"

#include <initializer_list>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrelane::testing {

FileModesHeld::FileModesHeld() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    // A pid of 0 names the calling thread.
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, before_) != 0) {
        return;
    }
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3];
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) {
        held[i] = before_[i];
    }
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // Only the effective bits are cleared; the permitted set keeps them, so the destructor can
        // raise them again.
        held[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    }
    changed_ = ::syscall(SYS_capset, &header_, held) == 0;
}

FileModesHeld::~FileModesHeld() {
    if (changed_) {
        ::syscall(SYS_capset, &header_, before_);
    }
}

} // namespace kestrelane::testing
