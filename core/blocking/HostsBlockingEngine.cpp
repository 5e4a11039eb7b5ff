#include "core/blocking/HostsBlockingEngine.h"

#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsDocument.h"
#include "core/blocking/HostsFileLimits.h"
#include "core/blocking/HostsRewriteCopies.h"
#include "core/blocking/HostsWorkFiles.h"
#include "core/support/Files.h"

#include <set>
#include <unistd.h>

namespace kestrelane {

namespace fs = std::filesystem;

HostsBlockingEngine::HostsBlockingEngine(fs::path hostsPath, fs::path backupDirectory,
                                         std::shared_ptr<PrivilegedCommandRunning> runner)
    : hostsPath_(std::move(hostsPath)), backupDirectory_(std::move(backupDirectory)),
      runner_(std::move(runner)) {}

std::string HostsBlockingEngine::readHosts() const {
    // Whatever its bytes: the administrator's lines are kept as they are, and
    // only the block, which this program writes, need be ASCII.
    try {
        return readFile(hostsPath_);
    } catch (const SystemError& error) {
        throw BlockingError::readFailed(error.message());
    }
}

std::optional<std::string> HostsBlockingEngine::textToPutBack() const {
    std::error_code error;
    // The helper keeps its copies beside the file a link leads to.
    const fs::path file = fs::canonical(hostsPath_, error);
    if (error) {
        return std::nullopt;
    }
    const HostsRewriteCopies copies(file);
    // The helper takes up only copies of root's; this program's own user
    // stands in for root where tests run both as one user.
    const uid_t trusted = ::geteuid();
    using Kind = HostsRewriteCopies::Found::Kind;
    std::string recovery;
    std::string current;
    std::optional<std::string> incoming;
    try {
        auto found = HostsRewriteCopies::examine(copies.recovery(), trusted);
        if (found.kind != Kind::copy) {
            return std::nullopt; // no copy, most of the time
        }
        recovery = std::move(found.text);
        current = readFile(file);
        found = HostsRewriteCopies::examine(copies.incoming(), trusted);
        if (found.kind == Kind::copy) {
            incoming = std::move(found.text);
        }
    } catch (const SystemError&) {
        return std::nullopt;
    }
    if (HostsRewriteCopies::settle(current, recovery, incoming) !=
        HostsRewriteCopies::Settlement::putBackRecovery) {
        return std::nullopt;
    }
    return recovery;
}

void HostsBlockingEngine::transact(const Transform& transform) {
    // Where the helper's rewrite in place was cut short, the file is torn and
    // the helper puts the text from before back first: the change is made to
    // that text, and sent even when it changes nothing, so the helper runs.
    std::optional<std::string> putBack = textToPutBack();
    const bool puttingBack = putBack.has_value();
    const HostsDocument old(puttingBack ? std::move(*putBack) : readHosts());
    const std::string& oldText = old.source();
    std::optional<HostsDocument> next;
    try {
        next.emplace(transform(old));
        if (next->source() == oldText && !puttingBack) {
            return;
        }
        // The helper would refuse it only after the prompt.
        switch (hostsSizeExcess(*next)) {
        case HostsSizeExcess::none:
            break;
        case HostsSizeExcess::ownText:
            throw BlockingError::writeFailed(hostsFileTooLargeMessage(hostsPath_));
        case HostsSizeExcess::block:
            throw BlockingError::writeFailed(hostsBlockTooLargeMessage());
        }
    } catch (const HostsDocumentError& error) {
        // Whoever mends the line needs to know where it is.
        throw error.inFile(hostsPath_);
    }
    const std::string& newText = next->source();
    // A runner that cannot start (a helper that is not installed safely)
    // fails here, before any work file exists and with nothing to roll back.
    runner_->checkReady();

    try {
        // Private, like everything beside the state file.
        createDirectories(backupDirectory_, 0700, 0700);
    } catch (const SystemError& error) {
        throw BlockingError::writeFailed(error.message());
    }
    // From here on the transaction leaves no replacement behind, and keeps
    // the folder within its bounds, whatever its outcome.
    HostsWorkFiles work(backupDirectory_);
    try {
        work.writeBackup(oldText);
        work.writeReplacement(newText);
    } catch (const SystemError& error) {
        throw BlockingError::writeFailed(error.message());
    }
    const fs::path& backup = work.backup();
    const fs::path& replacement = work.replacement();

    std::optional<std::string> failure;
    try {
        runner_->replace(replacement, hostsPath_);
    } catch (const BlockingError& error) {
        // Nothing was written, so there is nothing to roll back: the prompt
        // was dismissed or could not be shown, or the file still holds the
        // old text (the helper refused the text, which it checks before
        // writing, or never ran). A rollback would only ask for approval again.
        if (error.kind() == BlockingError::Kind::authorizationCancelled ||
            error.kind() == BlockingError::Kind::authorizationUnavailable || holds(oldText)) {
            throw;
        }
        failure = error.message();
    } catch (const std::exception& error) {
        if (holds(oldText)) {
            throw BlockingError::writeFailed(error.what());
        }
        failure = error.what();
    }
    if (failure) {
        // Restoring asks for approval again; it is the only way back.
        std::optional<std::string> rollbackFailure;
        try {
            runner_->replace(backup, hostsPath_);
        } catch (const std::exception& error) {
            rollbackFailure = error.what();
        }
        if (rollbackFailure) {
            throw BlockingError::rollbackFailed(*rollbackFailure);
        }
        throw BlockingError::writeFailed(*failure);
    }

    std::optional<std::string> refreshFailure;
    try {
        runner_->refreshDNS();
    } catch (const std::exception& error) {
        refreshFailure = error.what();
    }
    if (refreshFailure) {
        throw BlockingError::dnsRefreshFailed(*refreshFailure);
    }
}

void HostsBlockingEngine::apply(const std::vector<std::string>& hosts) {
    // A host is written verbatim on a line of a root-owned file: anything but
    // a plain host name could add lines of its own.
    for (const auto& host : hosts) {
        if (!DomainRules::isHostsFileHost(host)) {
            throw DomainRuleError(DomainRuleError::Kind::invalidHost, host);
        }
    }
    transact([&](const HostsDocument& document) { return document.applying(hosts); });
    if (currentStatus(hosts) != BlockingStatus::active) {
        throw BlockingError::verificationFailed();
    }
}

void HostsBlockingEngine::remove() {
    transact([](const HostsDocument& document) { return document.removingManagedBlock(); });
}

bool HostsBlockingEngine::holds(const std::string& text) const {
    try {
        return readHosts() == text;
    } catch (const BlockingError&) {
        return false;
    }
}

BlockingStatus HostsBlockingEngine::status(const std::vector<std::string>& expectedHosts) {
    return currentStatus(expectedHosts);
}

BlockingStatus
HostsBlockingEngine::currentStatus(const std::vector<std::string>& expectedHosts) const {
    std::set<std::string> managed;
    try {
        managed = HostsDocument(readHosts()).managedHosts();
    } catch (const BlockingError&) {
        return BlockingStatus::unreadable;
    } catch (const HostsDocumentError&) {
        return BlockingStatus::unreadable;
    }
    if (managed.empty()) {
        return expectedHosts.empty() ? BlockingStatus::inactive : BlockingStatus::mismatch;
    }
    const std::set<std::string> expected(expectedHosts.begin(), expectedHosts.end());
    return expected == managed ? BlockingStatus::active : BlockingStatus::mismatch;
}

} // namespace kestrelane
