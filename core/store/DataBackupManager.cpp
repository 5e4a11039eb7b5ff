#include "core/store/DataBackupManager.h"

#include "core/store/DataFolderCheck.h"
#include "core/store/DataLocations.h"
#include "core/store/LocalStoreError.h"
#include "core/store/RevisionHistory.h"
#include "core/store/TaskStoreError.h"
#include "core/support/CheckedMath.h"
#include "core/support/Files.h"
#include "core/support/FolderUpkeep.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace kestrelane {

namespace {

struct CheckedFile {
    std::string bytes;
    PersistedState state;
};

// Reads a state file and checks it: the schema version must be exactly the
// current one (a legacySchema error otherwise, with the reader's own errors
// passed on unchanged), then the full load with every task valid. The bytes
// returned are the very bytes checked, so a backup never copies a file that
// was replaced in between.
CheckedFile checkFile(const std::filesystem::path& location) {
    CheckedFile file;
    file.bytes = readFile(location);
    file.state = LocalStore::decode(file.bytes, [](std::int64_t version) {
        if (version != PersistedState::currentSchemaVersion) {
            throw DataBackupError::legacySchema(version);
        }
    });
    return file;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

} // namespace

std::string DataBackupManager::dailyBackupFileName(const LocalDay& day) {
    char name[96];
    std::snprintf(name, sizeof name, "Kestrelane-%04" PRId64 "-%02" PRId64 "-%02" PRId64 ".json",
                  day.year, day.month, day.day);
    return name;
}

std::filesystem::path DataBackupManager::createDailyBackup(Instant now, const Calendar& calendar,
                                                           TodaysBackup existing) const {
    checkDailyBackupFolder(dailyBackupDirectory_, ::geteuid());
    store_.refuseUnprotectedFolder();
    const auto day = LocalDay::containing(now, calendar);
    if (!day) {
        throw std::invalid_argument("The calendar cannot place the given instant.");
    }
    const auto destination = dailyBackupDirectory_ / dailyBackupFileName(*day);
    // The day's backup, made already, is all there is to do: the file is not
    // read for it.
    if (existing == TodaysBackup::keep && fileExists(destination)) {
        return destination;
    }
    // The file the store has just read and checked, which it holds open;
    // otherwise the file is read and checked here, which also says why a file
    // the store cannot use cannot be backed up.
    std::optional<LocalStore::CheckedFile> held;
    try {
        held = store_.checkedFile();
    } catch (const Error&) {
    }
    std::optional<CheckedFile> checked;
    if (!held || held->storedVersion != PersistedState::currentSchemaVersion) {
        checked = checkFile(store_.url());
    }
    // The folder is the program's own: private, as is every backup in it,
    // also those of an older installation. A parent it has to make (the
    // documents folder of a new account) is a standard user folder, neither
    // open to all nor closed to the user's other programs, whatever the umask.
    createDirectories(dailyBackupDirectory_, 0700, 0755, FolderModes::exact);
    const auto dailyBackup = [](std::string_view name) {
        return name.starts_with(dailyBackupNamePrefix);
    };
    restrictFolder(dailyBackupDirectory_, dailyBackup);
    sweepAbandonedTemporaryFiles(dailyBackupDirectory_, dailyBackup);
    if (checked) {
        writeFileAtomically(destination, checked->bytes, 0600);
    } else {
        AtomicFileWriter copy(destination, 0600);
        copy.copyFrom(held->file, store_.url());
        copy.commit();
    }
    return destination;
}

void DataBackupManager::exportBackup(const std::filesystem::path& destination) const {
    store_.refuseUnprotectedFolder();
    const CheckedFile current = checkFile(store_.url());
    // The chosen folder is the user's: made as any folder would be, and left
    // as it is. The export itself holds every task: private.
    createDirectories(folderOf(destination));
    writeFileAtomically(destination, current.bytes, 0600);
}

namespace {

// Under the lock: the blocking session in force, as the current file has it;
// `running` where the file cannot say (it is missing or cannot be read).
std::optional<BlockSession> sessionInForce(const LocalStore& store,
                                           const std::optional<BlockSession>& running) {
    std::error_code error;
    if (std::filesystem::symlink_status(store.url(), error).type() ==
        std::filesystem::file_type::not_found) {
        return running;
    }
    try {
        return store.loadForUpdateShared()->activeSession;
    } catch (const Error&) {
        return running;
    }
}

} // namespace

void DataBackupManager::saveAsNewRevision(PersistedState& document,
                                          const std::optional<BlockSession>& running,
                                          std::optional<std::int64_t> seen) const {
    std::optional<std::int64_t> highest = highestRevisionSoFar(store_);
    if (seen) {
        highest = std::max(highest.value_or(*seen), *seen);
    }
    if (highest) {
        const auto next = checkedAdd(*highest, 1);
        if (!next) {
            throw TaskStoreError::revisionExhausted(*highest);
        }
        document.revision = *next;
    }
    // A session belongs to this computer's present, not to the file's past:
    // one ended since the backup was made is not revived, and one running now
    // goes on (its block is still removed at its end, a strict one stays
    // locked).
    document.activeSession = sessionInForce(store_, running);
    store_.save(document);
}

PersistedState DataBackupManager::restoreBackup(const std::filesystem::path& source,
                                                const std::optional<BlockSession>& running,
                                                std::optional<std::int64_t> seen) const {
    CheckedFile candidate = checkFile(source);
    PersistedState& restored = candidate.state;
    store_.withExclusiveLock([&] { saveAsNewRevision(restored, running, seen); });
    return std::move(restored);
}

std::optional<PersistedState>
DataBackupManager::replaceLostFile(PersistedState document,
                                   const std::optional<BlockSession>& running,
                                   std::optional<std::int64_t> seen) const {
    return store_.withExclusiveLock([&]() -> std::optional<PersistedState> {
        try {
            store_.loadForUpdateShared();
            return std::nullopt;
        } catch (const LocalStoreError& error) {
            if (error.kind() == LocalStoreError::Kind::unprotected) {
                throw;
            }
        }
        saveAsNewRevision(document, running, seen);
        return std::move(document);
    });
}

} // namespace kestrelane
