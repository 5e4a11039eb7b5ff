#pragma once

#include "core/support/Process.h"
#include "tests/testing/TemporaryDirectory.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane::testing {

// What /etc/hosts is inside the namespace.
enum class HostsLayout {
    mounted,    // a temporary file bound over it: rewritten in place
    inCopy,     // a file of the copy of /etc: replaced by renaming
    linkInCopy, // a symbolic link in the copy to "hosts.target" beside it
};

// Why a private mount namespace with /etc/hosts laid out as `layout` cannot
// be made here (not root, no unshare or getent, namespaces refused, a
// container's /etc/hosts mount that this kernel cannot tell from a file), as
// notRunHere says it; none when it can.
std::optional<std::string> hostsNamespaceUnavailable(HostsLayout layout = HostsLayout::mounted);

// The stage of an end-to-end test that writes /etc/hosts for real: a private
// copy of /etc, marked with a random token, and a hosts file laid out as
// `layout` says, which run() binds over /etc (and, if mounted, /etc/hosts)
// inside a private mount namespace, with an empty /run of its own (where the
// helper keeps its lock). The mounts vanish with the namespace, whatever
// happens inside it; the machine's own /etc/hosts and /run are never written.
//
// Name lookups inside read the hosts file only (no DNS server, no cache), and
// programs the test wants to run as root from a root-owned folder chain can be
// installed into the copy (seen inside as /etc/<folder>/<name>).
class HostsNamespace {
public:
    // The hosts file holds the usual lines, the token, then `extraLines`.
    explicit HostsNamespace(HostsLayout layout = HostsLayout::mounted,
                            const std::string& extraLines = {});
    HostsNamespace(const HostsNamespace&) = delete;
    HostsNamespace& operator=(const HostsNamespace&) = delete;
    ~HostsNamespace();

    const std::string& token() const { return token_; }
    // The mount namespace of the test itself, which the driver must not be in.
    const std::string& outerNamespace() const { return outerNamespace_; }
    // The file that is /etc/hosts inside (outside path), and the text it starts with.
    const std::filesystem::path& hostsFile() const { return hostsFile_; }
    const std::string& originalHosts() const { return originalHosts_; }
    // A scratch folder beside the copy (backups, data folders).
    std::filesystem::path scratch(std::string_view name) const { return dir_ / name; }

    // Copies `program` into the copy of /etc as root:root 0755 in a 0755
    // folder (`folder`, or one of the test's own); returns the path it has
    // inside the namespace. Programs that find each other by their places
    // (kestrelanectl finds the root helper at ../helper/ from its own folder)
    // are installed into folders named to match.
    std::filesystem::path install(const std::filesystem::path& program,
                                  std::string_view folder = {}) const;

    // Runs `program` with `arguments` inside the namespace, with `environment`
    // as its whole environment, capturing its output (two minutes at most).
    ProcessResult run(const std::filesystem::path& program, std::vector<std::string> arguments,
                      std::vector<std::string> environment) const;

private:
    TemporaryDirectory dir_;
    std::filesystem::path etcCopy_;
    std::filesystem::path hostsFile_;
    std::string token_;
    std::string originalHosts_;
    std::string outerNamespace_;
    HostsLayout layout_;
};

// Inside the namespace, before anything writes: throws unless this process is
// in a mount namespace other than `outerNamespace`, /etc is the copy marked
// with `token` and a mount, /run is the namespace's own marked with `token`,
// and /etc/hosts is the test's file laid out as `layout` says.
void requireTestHosts(const std::string& token, const std::string& outerNamespace,
                      HostsLayout layout = HostsLayout::mounted);

// What `getent hosts <name>` answers (inside the namespace: the hosts file).
ProcessResult getentHosts(const std::string& name);

} // namespace kestrelane::testing
