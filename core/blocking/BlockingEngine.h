#pragma once

#include "core/support/Error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

namespace json {
class Writer;
}

// How the hosts file compares with the hosts that should be blocked.
enum class BlockingStatus {
    inactive,   // no managed host listed, none expected
    active,     // the block lists exactly the expected hosts
    mismatch,   // other hosts than expected, or none although some are expected
    unreadable, // cannot be read, or malformed markers
};

std::string_view blockingStatusText(BlockingStatus status);
std::optional<BlockingStatus> parseBlockingStatus(std::string_view text);
void write(json::Writer& writer, BlockingStatus status);

enum class BlockingErrorKind {
    readFailed,
    writeFailed,
    dnsRefreshFailed,
    rollbackFailed,
    authorizationCancelled,
    verificationFailed,
    authorizationUnavailable,
};

// The failures of the blocking backend and of the privileged command runner.
class BlockingError : public KindedError<BlockingErrorKind, ErrorCategory::blocking> {
public:
    static BlockingError readFailed(std::string detail);
    static BlockingError writeFailed(std::string detail);
    static BlockingError dnsRefreshFailed(std::string detail);
    static BlockingError rollbackFailed(std::string detail);
    // The administrator command never ran: the prompt was dismissed.
    // `reason` is the prompt's own one-line reason, if any.
    static BlockingError authorizationCancelled(std::string reason = {});
    static BlockingError verificationFailed();
    // The administrator command never ran because approval cannot be asked
    // for here (no polkit authority or authentication agent, as on a server,
    // in a container or under WSL), or was refused without a prompt. The
    // message says what to do; `reason` is the tool's own one-line reason.
    static BlockingError authorizationUnavailable(std::string reason = {});

    // The text the message carries; empty for verificationFailed, and for
    // authorizationCancelled and authorizationUnavailable without a reason.
    const std::string& detail() const { return detail_; }

    bool operator==(const BlockingError&) const = default;

private:
    BlockingError(Kind kind, std::string detail);

    std::string detail_;
};

// Runs the administrator-approved replacement of a root-owned file. Every call
// asks for approval again; nothing is cached between calls.
class PrivilegedCommandRunning {
public:
    virtual ~PrivilegedCommandRunning() = default;

    // Makes `destination` hold the bytes of `source`, owned by root with mode
    // 0644, and flushes DNS caches. Blocks until done; throws BlockingError.
    virtual void replace(const std::filesystem::path& source,
                         const std::filesystem::path& destination) = 0;
    // Refreshes DNS after a replacement. Throws BlockingError.
    virtual void refreshDNS() = 0;
    // Throws the BlockingError that replace() would fail with before starting
    // anything (a helper that is not installed safely), so that a caller can
    // stop before it prepares a change that could only fail. No prompt.
    virtual void checkReady() {}
    // Whether a replacement asks the administrator for approval (a prompt);
    // false where it is written directly, as by a program running as root.
    // Fixed for the runner's life, and safe to ask from any thread.
    virtual bool asksForApproval() const { return true; }
};

// A website-blocking backend. Operations block the calling thread until done
// (the administrator prompt included); run them off the UI thread.
class BlockingEngine {
public:
    virtual ~BlockingEngine() = default;

    // Makes the managed block list exactly `hosts` and verifies it. Throws
    // BlockingError, HostsDocumentError or, for a host that is not a host
    // name, DomainRuleError.
    virtual void apply(const std::vector<std::string>& hosts) = 0;
    // Removes the managed block. Throws BlockingError or HostsDocumentError.
    virtual void remove() = 0;
    // Never throws: every read or marker problem is `unreadable`.
    virtual BlockingStatus status(const std::vector<std::string>& expectedHosts) = 0;
};

} // namespace kestrelane
