#pragma once

#include "core/blocking/BlockingEngine.h"

#include <chrono>
#include <filesystem>
#include <sys/types.h>

namespace kestrelane {

// How long LinuxPrivilegedCommandRunner waits for its child.
struct HelperTimeLimits {
    // Through pkexec, the administrator prompt included: as long as sudo
    // waits for a password by default. A prompt not answered by then was
    // left; it is withdrawn (pkexec is killed, and its prompt with it) and
    // the change reported as not approved (authorizationCancelled: the helper
    // never ran), so the program can ask again rather than wait without end.
    std::chrono::milliseconds prompt = std::chrono::minutes(5);
    // Started directly: several times the helper's own bounds (its wait
    // of up to 20 seconds for another helper, then one write of at most
    // the largest hosts file accepted, and a DNS flush of up to 10
    // seconds). Past it, the helper is killed, which is writeFailed; what
    // a kill cuts short is settled by the next helper.
    std::chrono::milliseconds direct = std::chrono::minutes(2);
};

// Replaces /etc/hosts through the root helper (kestrelane-hosts-helper): the
// helper is started with an argument list and no shell, through pkexec (which
// shows the administrator prompt), or directly when this process already runs
// as root (pkexec needs a system bus and polkit, which a root shell or a
// container may lack). Root only ever runs a helper that nobody but root can
// change: the helper file and every folder above it must belong to root and
// be closed to group and others, or nothing is started. The child gets a fixed
// minimal environment and a session of its own (a Ctrl-C in the caller's
// terminal does not reach it). The new text goes to the helper's standard
// input; its target is built in. The child's standard output is discarded so
// it can never reach this program's own; its standard error is read to its
// end and becomes the error detail.
//
// The wait for the child is bounded (HelperTimeLimits), so that a program never
// waits without end for a helper that hangs: past the bound the child is
// killed. Through pkexec, the bound takes in the administrator prompt, which
// stays open as long as the user leaves it; once approved, the helper runs as
// root and can no longer be killed by the user, but its own turn is bounded
// (it waits a bounded time for another helper, then writes one file).
class LinuxPrivilegedCommandRunner final : public PrivilegedCommandRunning {
public:
    enum class Elevation {
        automatic, // direct when the effective user is root, else pkexec
        pkexec,
        direct,
    };

    // `helperOwner` is the one user besides root whose helper may be run; it
    // is root in the programs, and tests that run unprivileged name themselves.
    LinuxPrivilegedCommandRunner(std::filesystem::path helperPath, std::filesystem::path pkexecPath,
                                 Elevation elevation = Elevation::automatic, uid_t helperOwner = 0,
                                 HelperTimeLimits limits = {});

    // `destination` must be /etc/hosts: the helper writes nothing else.
    // The helper never ran when pkexec exits 126 or 127. 126, a prompt that
    // was dismissed, is authorizationCancelled; 127 (no polkit authority or
    // authentication agent to ask, or a user who may not be asked) and a
    // missing pkexec are authorizationUnavailable; both with pkexec's first
    // line of explanation. Any other failure whose error text holds "cancel"
    // in any case is authorizationCancelled without one. A child killed at
    // its time limit is authorizationCancelled through pkexec and writeFailed
    // when started directly, each saying the limit. Every other failure is
    // writeFailed with the trimmed error text.
    void replace(const std::filesystem::path& source,
                 const std::filesystem::path& destination) override;
    // The helper already flushed DNS caches as part of replace(): nothing to do.
    void refreshDNS() override {}
    // writeFailed, saying how to install the helper, when the helper is
    // missing or could be changed by someone but root.
    void checkReady() override;
    // True while the helper is started through pkexec.
    bool asksForApproval() const override;

private:
    // The helper's real path, checked as above.
    std::filesystem::path protectedHelper() const;

    std::filesystem::path helperPath_;
    std::filesystem::path pkexecPath_;
    Elevation elevation_;
    uid_t helperOwner_;
    HelperTimeLimits limits_;
};

} // namespace kestrelane
