#pragma once

#include "core/blocking/BlockingEngine.h"

namespace kestrelane::testing {

// The privileged runner's stand-in for tests and benchmarks that need the root
// helper's real checks: it hands the new text to the helper's own core
// (installHostsText), in this process and as this user, on whatever hosts
// file the engine names, the way the helper program writes /etc/hosts, but
// without the helpers' lock: its callers change one file at a time. A
// refusal or failure is writeFailed with the helper's message, as the real
// runner reports what the helper printed.
class InProcessHelperRunner final : public PrivilegedCommandRunning {
public:
    void replace(const std::filesystem::path& source,
                 const std::filesystem::path& destination) override;
    void refreshDNS() override {}

    int calls() const { return calls_; }

private:
    int calls_ = 0;
};

} // namespace kestrelane::testing
