#pragma once

#include <linux/capability.h>

namespace kestrelane::testing {

// While it lives, the thread that made it, and every thread it starts
// meanwhile, is held to file modes as any other account is: root otherwise
// reads a file of mode 0000 all the same. (Capabilities belong to each
// thread; those started meanwhile keep the narrower set for good.) Does
// nothing for a process that may not override file modes anyway.
class FileModesHeld {
public:
    FileModesHeld();
    ~FileModesHeld();

    FileModesHeld(const FileModesHeld&) = delete;
    FileModesHeld& operator=(const FileModesHeld&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct before_[_LINUX_CAPABILITY_U32S_3]{};
    bool changed_ = false;
};

} // namespace kestrelane::testing
