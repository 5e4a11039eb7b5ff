#include "HostsBlockingEngine.h"

#include "DomainRules.h"
#include "HostsDocument.h"
#include "HostsFileLimits.h"
#include "HostsWorkFiles.h"
#include "support/Files.h"
#include "support/Text.h"

#include <set>

namespace kestrelane {

namespace fs = std::filesystem;

HostsBlockingEngine::HostsBlockingEngine(fs::path hostsPath, fs::path backupDirectory,
                                         std::shared_ptr<PrivilegedCommandRunning> runner)
    : hostsPath_(std::move(hostsPath)), backupDirectory_(std::move(backupDirectory)),
      runner_(std::move(runner)) {}

std::string HostsBlockingEngine::readHosts() const {
    std::string text;
    try {
        text = readFile(hostsPath_);
    } catch (const SystemError& error) {
        throw BlockingError::readFailed(error.message());
    }
    if (!isValidUtf8(text)) {
        throw BlockingError::readFailed("The file \"" + hostsPath_.string() +
                                        "\" is not UTF-8 text.");
    }
    return text;
}

void HostsBlockingEngine::transact(const Transform& transform) {
    const HostsDocument old(readHosts());
    const std::string& oldText = old.source();
    const std::string newText = transform(old);
    if (newText == oldText) {
        return;
    }
    // The helper would refuse it only after the prompt.
    if (exceedsHostsFileLimits(newText)) {
        throw BlockingError::writeFailed(hostsTextTooLargeMessage());
    }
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
        // was dismissed, or the file still holds the old text (the helper
        // refused the text, which it checks before writing, or never ran).
        // A rollback would only ask for approval again.
        if (error.kind() == BlockingError::Kind::authorizationCancelled || holds(oldText)) {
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
