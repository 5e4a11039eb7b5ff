/*
 * Names a transaction's backup and replacement files after one random UUID in the work folder,
 * writes each whole and keeps it locked, and on destruction removes the replacement and tidies the
 * folder.
 */
#include "core/blocking/HostsWorkFiles.h"

#include "core/support/FolderUpkeep.h"
#include "core/support/Uuid.h"

#include <string>
#include <unistd.h>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view prefix = "hosts-";
constexpr std::string_view backupSuffix = ".backup";
constexpr std::string_view replacementSuffix = ".replacement";

// The returned HeldFile goes into a member, so the lock lasts as long as the HostsWorkFiles.
HeldFile writeLocked(const fs::path& path, std::string_view text) {
    // Private, like everything beside the state file.
    AtomicFileWriter writer(path, 0600);
    writer.write(text);
    return writer.commitLocked();
}

} // namespace

HostsWorkFiles::HostsWorkFiles(fs::path folder) : folder_(std::move(folder)) {
    const std::string name = std::string(prefix) + Uuid::random().text();
    backup_ = folder_ / (name + std::string(backupSuffix));
    replacement_ = folder_ / (name + std::string(replacementSuffix));
}

HostsWorkFiles::~HostsWorkFiles() {
    // Only a replacement that was written is removed; the backup stays for keepNewestFiles to
    // weigh.
    if (heldReplacement_.file.get() >= 0) {
        // Removed while still locked; a failure is of no consequence, the
        // next tidying takes it.
        ::unlink(replacement_.c_str());
    }
    // The locks are dropped before tidy, so this transaction's files are judged like any other's,
    // and a replacement whose unlink failed can be swept.
    heldReplacement_ = {};
    heldBackup_ = {};
    tidy(folder_);
}

void HostsWorkFiles::writeBackup(std::string_view text) {
    heldBackup_ = writeLocked(backup_, text);
}

void HostsWorkFiles::writeReplacement(std::string_view text) {
    heldReplacement_ = writeLocked(replacement_, text);
}

bool HostsWorkFiles::isBackupName(std::string_view name) {
    return isUuidName(name, prefix, backupSuffix);
}

bool HostsWorkFiles::isReplacementName(std::string_view name) {
    return isUuidName(name, prefix, replacementSuffix);
}

void HostsWorkFiles::tidy(const fs::path& folder) noexcept {
    try {
        // Half-written work files go first, then replacements no transaction holds locked, then
        // backups beyond keptBackups.
        sweepAbandonedTemporaryFiles(folder, [](std::string_view name) {
            return isBackupName(name) || isReplacementName(name);
        });
        sweepUnlockedFiles(folder, isReplacementName);
        keepNewestFiles(folder, isBackupName, keptBackups);
    } catch (...) {
        // The transaction's outcome stands; the next one tidies again.
    }
}

} // namespace kestrelane
