#pragma once

#include "core/blocking/BlockingEngine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrelane {

class HostsDocument;

// Blocks websites through the managed block of a hosts file. Every change is
// one transaction: read the file, compute the new text, keep the old text in
// a ".backup" work file, hand the new text to the privileged runner through a
// ".replacement" work file, roll back when that fails, and verify after
// applying. The administrator's own text and the block are each held to the
// hosts file limits (HostsFileLimits.h); malformed markers are refused naming
// the file and the line. The work folder stays bounded however often a change fails (see
// HostsWorkFiles). Belongs to the thread that made it, which runs its
// transactions one at a time.
class HostsBlockingEngine final : public BlockingEngine {
public:
    // Touches no file. `backupDirectory` is created on the first change.
    HostsBlockingEngine(std::filesystem::path hostsPath, std::filesystem::path backupDirectory,
                        std::shared_ptr<PrivilegedCommandRunning> runner);

    void apply(const std::vector<std::string>& hosts) override;
    void remove() override;
    BlockingStatus status(const std::vector<std::string>& expectedHosts) override;

    const std::filesystem::path& hostsPath() const { return hostsPath_; }
    const std::filesystem::path& backupDirectory() const { return backupDirectory_; }

private:
    using Transform = std::function<std::string(const HostsDocument&)>;

    void transact(const Transform& transform);
    BlockingStatus currentStatus(const std::vector<std::string>& expectedHosts) const;
    std::string readHosts() const;
    // The text from before a rewrite in place that the root helper left cut
    // short, which the helper puts back before it writes; none otherwise.
    std::optional<std::string> textToPutBack() const;
    // Whether the hosts file reads as exactly `text`.
    bool holds(const std::string& text) const;

    const std::filesystem::path hostsPath_;
    const std::filesystem::path backupDirectory_;
    const std::shared_ptr<PrivilegedCommandRunning> runner_;
};

} // namespace kestrelane
