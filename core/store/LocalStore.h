#pragma once

#include "core/model/PersistedState.h"
#include "core/store/LocalStoreError.h"
#include "core/store/LockWait.h"
#include "core/store/SharedDocument.h"
#include "core/store/StateBackupRetention.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Files.h"
#include "core/support/Instant.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrelane {

// Owns one state file: reads it (refusing versions it does not know), migrates
// old versions, saves it whole and atomically while keeping the previous file
// in "State Backups", and runs work under an exclusive lock on a lock file
// beside it. The lock is the only thing that coordinates the app and the tool.
//
// The state file's folder, the file and its backups are private to the user
// (0700 folders, 0600 files), however the umask is set; a save narrows those
// of an older installation, never anything a symbolic link leads to. A save
// made under the lock also tidies up: it removes what killed writers left
// behind (their temporary files, beside the state file and in the backup
// folders, and a backup that is still a name of the live file) and, given a
// retention, the state backups beyond it. The lock file, the backups and the
// tidying stay in the state file's folder, also where the state file is a
// symbolic link to a file elsewhere.
//
// Copies of a store share what it remembers of the file (the last document
// read or saved), and with it the thread that made the first one: all of them
// belong to that thread. The documents handed out are never changed after
// they are handed out, so they may be read on any thread.
class LocalStore {
public:
    // What the documents read hold of the audit log, by far the largest part
    // of a document and one that no program reads back.
    enum class Reading {
        // Every event read into a record (PersistedState::auditEvents) and
        // checked: for what reads the log.
        whole,
        // What the programs use: the events of a file that a save of this
        // system wrote, as it recorded, are kept as the bytes read
        // (PersistedState::storedAuditEvents), unread, and a save writes them
        // back as they were; a file without that record (written by hand, by
        // another program or by an older version) is read whole. A change
        // then costs what it changes, and a log that was never checked is
        // never written back: see savedContentAttribute in LocalStore.cpp.
        auditLogAsStored,
        // For a program that only shows the rest and never saves: the events
        // are passed over unread (only the parser's first stage, which checks
        // the whole text, looks at them; the log must still be an array), and
        // the documents come without them. A store reading that way refuses
        // to save (std::logic_error), so that no log is ever lost by it.
        withoutAuditLog,
    };

    // Without a retention, every state backup is kept.
    explicit LocalStore(std::filesystem::path url,
                        std::optional<StateBackupRetention> retention = std::nullopt,
                        Reading reading = Reading::whole);

    // This store with another largest state file, for tests that would
    // otherwise need a file of hundreds of megabytes: it reads no larger file,
    // and a save that would write one is refused (LocalStoreError::tooLarge)
    // and changes nothing. Both programs keep the default,
    // maximumReadableFileBytes, so that neither writes a file that the other
    // refuses. The copy shares what this store remembers.
    LocalStore withLargestFile(std::uint64_t bytes) const {
        LocalStore copy = *this;
        copy.largestFile_ = bytes;
        return copy;
    }
    std::uint64_t largestFile() const { return largestFile_; }
    // This store with `watch` over its readings of the state file, for tests
    // that stop or change things in the middle of one (see ReadWatch).
    LocalStore withReadWatch(std::shared_ptr<const ReadWatch> watch) const {
        LocalStore copy = *this;
        copy.readWatch_ = std::move(watch);
        return copy;
    }

    // This store, waiting for the lock as `wait` says (by default
    // lockWaitBound, with no one told and nothing to stop it). The copy
    // shares what this store remembers.
    LocalStore withLockWait(LockWait wait) const {
        LocalStore copy = *this;
        copy.lockWait_ = std::make_shared<const LockWait>(std::move(wait));
        return copy;
    }
    const LockWait& lockWait() const { return *lockWait_; }

    const std::filesystem::path& url() const { return url_; }
    // Throws LocalStoreError::unprotected when the data folder or a file in
    // it is not the user's alone (see checkDataFolder). Every read, save and
    // lock checks this first.
    void refuseUnprotectedFolder() const;
    std::filesystem::path lockURL() const;            // state.json.lock
    std::filesystem::path stateBackupsFolder() const; // "State Backups" beside the file
    // The state backups in that folder: regular files named as a save names
    // them, never a symbolic link; none when the folder cannot be read.
    std::vector<std::filesystem::path> stateBackups() const;

    // The document as stored, or PersistedState::initial() when the file does
    // not exist (nothing is created) and never did: a missing file beside state
    // backups, or one from which this store (or a copy) read or saved data, is
    // LocalStoreError::missing. A file that cannot even be looked
    // at, or a symbolic link that leads to no file (a drive not mounted), is
    // unreadable, never taken for a fresh start. Takes no lock. Every failure
    // but a LocalStoreError becomes LocalStoreError::unreadable. The remembered
    // document is reused while the file's identity is unchanged: every save of
    // both programs replaces the file whole.
    PersistedState load() const { return *loadShared(); }
    // load() for a caller that holds the lock and is about to change the
    // document and save it: the remembered document is reused only when the
    // file is proven unchanged, so a change that another program made since
    // cannot be written over. The document is taken over without a copy when
    // nothing else holds it (see takeForChange).
    PersistedState loadForUpdate() const {
        SharedDocument document = loadForUpdateShared();
        return takeForChange(document);
    }
    // The same two reads without copying the document: the handle shares
    // what the store remembers.
    SharedDocument loadShared() const;
    SharedDocument loadForUpdateShared() const;

    // The state file as this store read and checked it (every record, every
    // task valid, the audit log too) or saved it, held open, and the schema
    // version it holds: a copy of the file needs no second reading. The file
    // is proven unchanged since as for a change (loadForUpdate()). None when
    // there is no file, and for a store reading without the audit log. Fails
    // as load() fails.
    struct CheckedFile {
        FileDescriptor file;
        std::int64_t storedVersion = 0;
    };
    std::optional<CheckedFile> checkedFile() const;

    // `document`, read from this store, as a value to change. When `document`
    // and this store's memory are all that hold it, it is taken over without a
    // copy: `document` is reset and the store forgets it (a change that fails
    // leaves nothing half-done in its memory; the next read reads the file
    // again). Otherwise it is copied and `document` kept: anything else that
    // holds it, such as a snapshot handed out, must see it unchanged.
    PersistedState takeForChange(SharedDocument& document) const;

    // Validates every task, writes the pretty-printed, key-sorted document to
    // a new file beside the state file, and once that is whole and on disk
    // keeps the existing file in "State Backups" (a hard link to it, or a copy
    // where the file system has no links) and replaces it with the new one.
    // A save that fails leaves the state file as it was and no backup of it:
    // a backup is never a second name of the live file. Where the state file
    // is a symbolic link, the file it leads to is replaced (in its own folder,
    // keeping its mode) and the link stays; a link that leads to no file is
    // refused before anything is written. Takes no lock; when the caller
    // holds it, tidies up (see above). Refuses a document whose schemaVersion
    // is not 2, and one whose file would be larger than largestFile()
    // (LocalStoreError::tooLarge): the writing stops there, before the
    // previous file is kept or replaced.
    void save(const PersistedState& state) const;
    // save() that takes the document over once it is saved (a failed save
    // leaves `state` as it was) and returns it as remembered, so a caller
    // that keeps it needs no copy.
    SharedDocument saveShared(PersistedState&& state) const;

    // A version of the state file kept in "State Backups".
    struct StateBackup {
        std::filesystem::path file;
        Instant savedAt; // when that version was saved (the copy keeps its time)
        std::int64_t revision = 0;

        bool operator==(const StateBackup&) const = default;
    };
    // The newest state backup that a restore would take (a whole document of
    // the current version, every task valid); none when no backup reads so.
    // Backups are tried newest first, each read whole, until one reads.
    std::optional<StateBackup> newestReadableStateBackup() const;

    // Rewrites a stored document older than version 2 as version 2. The probe,
    // load and save run under the exclusive lock, so that a transaction of the
    // other program can neither be lost under the rewrite nor be undone by it.
    // With no state file it does nothing and creates nothing. Failures of the
    // probe pass through as the reader gives them (not as unreadable).
    void migrateToCurrentSchema() const;

    // Sees the version stored in a document before the rest is judged; may
    // throw to refuse it.
    using VersionCheck = std::function<void(std::int64_t storedVersion)>;
    // The check of load(): a version above 2 is unsupportedSchema.
    static void refuseNewerVersions(std::int64_t storedVersion);

    // Reads the text of a state document as load() reads the file: the
    // version through `checkVersion`, then the document, then every task is
    // validated. Malformed JSON, a root or "schemaVersion" of the wrong shape
    // and the failures of `checkVersion` pass through as they are; every
    // later failure but a LocalStoreError becomes LocalStoreError::unreadable.
    static PersistedState decode(std::string_view text, const VersionCheck& checkVersion);

    // Runs `body` while holding the exclusive lock; returns what it returns.
    // Each call opens the lock file anew, so the lock also excludes other
    // callers in the same process. While another holder keeps the lock, waits
    // as lockWait() says, then fails with LocalStoreError::lockBusy before
    // `body` runs. Not re-entrant: `body` must not ask for the lock again
    // (it would wait for itself until it gives up).
    template <class Body>
    auto withExclusiveLock(Body&& body) const -> std::invoke_result_t<Body&> {
        const LockGuard guard(*this);
        return body();
    }

    // Under the lock: load, let `body` change the document in place, save.
    // A failure of `body` leaves the file untouched. Leaves the revision alone.
    template <class Body>
    auto updateAtomically(Body&& body) const
        -> std::remove_cvref_t<std::invoke_result_t<Body&, PersistedState&>> {
        // The result is returned by value: the document it could refer to is
        // gone once the update returns.
        using Result = std::remove_cvref_t<std::invoke_result_t<Body&, PersistedState&>>;
        return withExclusiveLock([&]() -> Result {
            PersistedState state = loadForUpdate();
            if constexpr (std::is_void_v<Result>) {
                body(state);
                saveShared(std::move(state));
            } else {
                Result result = body(state);
                saveShared(std::move(state));
                return result;
            }
        });
    }

private:
    // The last document this store (or a copy of it) read or saved, with the
    // file it came from. Parsing a large document costs far more than checking
    // that the file is still the same, and one command reads the file several
    // times.
    struct Memory;

    // Holds the flock on a freshly opened lock file for its lifetime.
    class LockGuard {
    public:
        explicit LockGuard(const LocalStore& store);
        LockGuard(const LockGuard&) = delete;
        LockGuard& operator=(const LockGuard&) = delete;
        ~LockGuard();

    private:
        FileDescriptor fd_;
        Memory* memory_ = nullptr;
    };

    // `storedVersion`, when given, receives the version the file holds.
    SharedDocument readAndRemember(std::int64_t* storedVersion = nullptr) const;

    // The copy of the previous file that a save keeps.
    struct KeptFile {
        std::string name;           // "" when there was no file yet
        bool folderWasOpen = false; // "State Backups" had to be narrowed
    };
    // Keeps `file`, the state file about to be replaced (or the file a link
    // in its place leads to), in "State Backups".
    KeptFile keepPreviousFile(const std::filesystem::path& file) const;
    // Removes the backup just made, for a save that failed.
    void discardBackup(const KeptFile& kept) const noexcept;
    // Removes every state backup that is another name of `file`, the live
    // state file.
    void removeBackupsOfLiveFile(const std::filesystem::path& file) const noexcept;
    // What a save under the lock does once the new file is in place: sweeps
    // the temporary files of killed writers, narrows an older installation's
    // permissions and keeps "State Backups" within the retention, never
    // removing the copy just made.
    void tidyUnderLock(const KeptFile& justMade) const noexcept;
    void keepStateBackupsBounded(const std::string& justMade) const;

    std::filesystem::path url_;
    Reading reading_;
    std::shared_ptr<Memory> memory_;
    std::shared_ptr<const StateBackupRetention> retention_;
    std::uint64_t largestFile_ = maximumReadableFileBytes;
    std::shared_ptr<const ReadWatch> readWatch_;
    std::shared_ptr<const LockWait> lockWait_ = std::make_shared<const LockWait>();
};

} // namespace kestrelane
