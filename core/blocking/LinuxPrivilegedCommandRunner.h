#pragma once

#include "BlockingEngine.h"

#include <filesystem>

namespace kestrelane {

// Replaces /etc/hosts through the root helper (kestrelane-hosts-helper): the
// helper is started with an argument list and no shell, through pkexec (which
// shows the administrator prompt), or directly when this process already runs
// as root (pkexec needs a system bus and polkit, which a root shell or a
// container may lack). The new text goes to the helper's standard input; its
// target is built in. The child's standard output is discarded so it can
// never reach this program's own; its standard error is read to its end and
// becomes the error detail.
class LinuxPrivilegedCommandRunner final : public PrivilegedCommandRunning {
public:
    enum class Elevation {
        automatic, // direct when the effective user is root, else pkexec
        pkexec,
        direct,
    };

    LinuxPrivilegedCommandRunner(std::filesystem::path helperPath, std::filesystem::path pkexecPath,
                                 Elevation elevation = Elevation::automatic);

    // `destination` must be /etc/hosts: the helper writes nothing else.
    // pkexec's exit status 126 (the prompt was dismissed) and an error text
    // holding "cancel" in any case are authorizationCancelled; every other
    // failure is writeFailed with the trimmed error text.
    void replace(const std::filesystem::path& source,
                 const std::filesystem::path& destination) override;
    // The helper already flushed DNS caches as part of replace(): nothing to do.
    void refreshDNS() override {}

private:
    std::filesystem::path helperPath_;
    std::filesystem::path pkexecPath_;
    Elevation elevation_;
};

} // namespace kestrelane
