#include "core/store/LocalStore.h"

#include "core/model/FocusTask.h"
#include "core/store/DataFolderCheck.h"
#include "core/store/DataLocations.h"
#include "core/support/ContentHash.h"
#include "core/support/Files.h"
#include "core/support/FolderUpkeep.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "core/support/ThreadHandOff.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrelane {

namespace {

// Reads only "schemaVersion"; every other key is checked as JSON and ignored.
std::int64_t probeSchemaVersion(std::string_view paddedText) {
    static constexpr json::Keys keys{json::required("schemaVersion")};
    std::int64_t version = 0;
    json::StreamReader().readPadded(paddedText, [&](json::Cursor& root) {
        json::readObject(root, keys,
                         [&](std::size_t, json::Cursor& member) { version = member.int64(); });
    });
    return version;
}

// The folder that holds `path`; "." for a bare file name.
std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Folders the store makes are private, and so are the parents it has to make
// (as the XDG base directories are meant to be).
void createPrivateFolder(const std::filesystem::path& folder) {
    createDirectories(folder, 0700, 0700);
}

// "state-<UUID>.json", as the store names its backups.
bool isStateBackupName(std::string_view name) {
    return isUuidName(name, "state-", ".json");
}

} // namespace

std::filesystem::path LocalStore::lockURL() const {
    std::filesystem::path lock = url_;
    lock += ".lock";
    return lock;
}

std::filesystem::path LocalStore::stateBackupsFolder() const {
    return folderOf(url_) / stateBackupsFolderName;
}

void LocalStore::refuseNewerVersions(std::int64_t storedVersion) {
    if (storedVersion > PersistedState::currentSchemaVersion) {
        throw LocalStoreError::unsupportedSchema(storedVersion);
    }
}

namespace {

using AuditEvents = PersistedState::Reading::AuditEvents;

// Reads a stored document in one pass with `reader`: see LocalStore::decode.
// With keptAsStored, `keep` keeps the log.
PersistedState
readDocument(json::StreamReader& reader, std::string_view text, bool padded,
             const LocalStore::VersionCheck& checkVersion, AuditEvents auditEvents,
             std::function<StoredAuditEvents(std::string_view elements)> keep = nullptr,
             std::size_t expectedTasks = 0) {
    bool versionChecked = false;
    PersistedState state;
    try {
        const PersistedState::Reading reading{
            .checkVersion =
                [&](std::int64_t version) {
                    checkVersion(version);
                    versionChecked = true;
                },
            .auditEvents = auditEvents,
            .keep = std::move(keep),
            .expectedTasks = expectedTasks,
        };
        const auto read = [&](json::Cursor& root) {
            state = PersistedState::fromJSON(root, reading);
        };
        if (padded) {
            reader.readPadded(text, read);
        } else {
            reader.read(text, read);
        }
        state.validateTasks();
    } catch (const LocalStoreError&) {
        throw;
    } catch (const json::SyntaxError&) {
        throw;
    } catch (const Error& error) {
        if (!versionChecked) {
            throw;
        }
        throw LocalStoreError::unreadable(error.message());
    }
    return state;
}

} // namespace

PersistedState LocalStore::decode(std::string_view text, const VersionCheck& checkVersion) {
    json::StreamReader reader;
    return readDocument(reader, text, false, checkVersion, AuditEvents::read);
}

namespace {

// How a save records, beside the file it wrote, what it wrote: an extended
// attribute naming the hash (ContentHash) of the file's whole content. A
// file holds that content exactly when its bytes hash to it: written in
// place since, it hashes otherwise; replaced by another file, a copy
// included, it has no such attribute at all. Where the file system keeps no
// extended attributes nothing is recorded, and every file reads whole.
//
// What it vouches for: every file a save writes is a valid document in the
// save's own form, its audit events included. So a reader that finds the
// record true may keep the events unread where they lie (StoredAuditEvents):
// they are valid events, checked by whichever read first parsed them, and
// written back they give the very bytes a full serialisation would. Without
// the record (a file written by hand, by another program, by an older
// version, or copied) the events are read and checked whole, once per file
// read, and the next save records its own file.
constexpr const char* savedContentAttribute = "user.kestrelane.saved";

std::string savedContentNote(std::uint64_t hash) {
    char note[32];
    std::snprintf(note, sizeof note, "xxh3-64 %016" PRIx64, hash);
    return note;
}

// Events kept in the file they were read from, which stays open, rather
// than in memory: the bytes are read again from it when a save writes them
// (the file's buffer is gone by then, so a program that holds a document
// for hours does not hold the file's size in memory with it). They must be
// the bytes read: the save reads the whole file again, hands on the events'
// part and checks the whole against the hash its reading took (the one that
// vouched for the events, so no second hash is taken when it is read), and
// bytes that differ (a state backup written in place since, say) fail the
// save before anything is replaced. (The file's identity cannot tell:
// keeping it in "State Backups" changes its change time.)
class KeptInFile final : public StoredAuditEvents::Source {
public:
    struct Read {
        std::uint64_t size = 0; // of the whole file
        std::uint64_t hash = 0; // of its whole content
    };

    KeptInFile(FileDescriptor file, std::filesystem::path path, Read read, std::uint64_t offset,
               std::size_t size)
        : file_(std::move(file)), path_(std::move(path)), read_(read), offset_(offset),
          size_(size) {}

    std::size_t size() const override { return size_; }

    void read(const std::function<void(std::string_view)>& piece) const override {
        ContentHash hash;
        std::uint64_t at = 0;
        const std::uint64_t end = offset_ + size_;
        readRange(
            file_, 0, read_.size,
            [&](std::string_view bytes) {
                hash.update(bytes);
                // The part of these bytes that lies among the events.
                const std::uint64_t from = std::max(at, offset_);
                const std::uint64_t to = std::min(at + bytes.size(), end);
                if (from < to) {
                    piece(bytes.substr(from - at, to - from));
                }
                at += bytes.size();
            },
            path_);
        if (hash.value() != read_.hash) {
            throw LocalStoreError::unreadable("The task history read from \"" + path_.string() +
                                              "\" changed while it was in use");
        }
    }

private:
    FileDescriptor file_;
    std::filesystem::path path_;
    Read read_;
    std::uint64_t offset_;
    std::size_t size_;
};

// Another descriptor of the same open file (the store's own may be closed
// first).
FileDescriptor duplicate(const FileDescriptor& file) {
    const int fd = ::fcntl(file.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        throw SystemError("Could not keep the state file open: " + describeErrno(errno), errno);
    }
    return FileDescriptor(fd);
}

} // namespace

struct LocalStore::Memory {
    SharedDocument state;
    // The file the document came from, held open, with its identity then.
    HeldFile file;
    // The size and hash of the file's bytes, for a file whose identity alone
    // cannot prove it unchanged.
    std::optional<FileFingerprint> fingerprint;
    // The version the file holds (a save writes the current one).
    std::int64_t storedVersion = PersistedState::currentSchemaVersion;
    // How many tasks the last document read or saved held: the next reading
    // makes room for as many at once.
    std::size_t tasksSeen = 0;
    // Its buffers stay from one reading to the next: a program that reads
    // the file again (the app, after another program's change) then touches
    // no fresh memory for them, which costs far more than the reading.
    json::StreamReader reader;

    void remember(SharedDocument document, HeldFile from, std::optional<FileFingerprint> hash,
                  std::int64_t version = PersistedState::currentSchemaVersion) {
        heldData = heldData || (document && document->holdsData());
        state = std::move(document);
        file = std::move(from);
        fingerprint = hash;
        storedVersion = version;
        if (state) {
            tasksSeen = state->tasks.size();
        }
    }
    void forget() { remember(SharedDocument(), HeldFile(), std::nullopt); }

    // How many locks a store of this family holds right now (on its thread).
    int locksHeld = 0;
    // Whether a document read or saved by this store held data (see
    // PersistedState::holdsData): its file gone is a loss then, never a first
    // start, also where no state backup shows it.
    bool heldData = false;
};

LocalStore::LocalStore(std::filesystem::path url, std::optional<StateBackupRetention> retention,
                       Reading reading)
    : url_(std::move(url)), reading_(reading), memory_(std::make_shared<Memory>()),
      retention_(retention ? std::make_shared<const StateBackupRetention>(std::move(*retention))
                           : nullptr) {}

SharedDocument LocalStore::readAndRemember(std::int64_t* storedVersion) const {
    PaddedFile read = readFileHoldingIt(url_, json::padding, largestFile_, readWatch_.get());
    std::optional<std::uint64_t> hash;
    const auto hashOfBytes = [&] {
        if (!hash) {
            hash = ContentHash::of(read.bytes);
        }
        return *hash;
    };
    std::optional<FileFingerprint> fingerprint;
    if (!read.held.changesShow) {
        fingerprint = FileFingerprint{read.bytes.size(), hashOfBytes()};
    }
    AuditEvents events = AuditEvents::read;
    if (reading_ == Reading::withoutAuditLog) {
        events = AuditEvents::skipped;
    } else if (reading_ == Reading::auditLogAsStored) {
        // See savedContentAttribute: a file that holds what a save wrote
        // keeps its events unread; any other is read whole.
        const auto note = extendedAttribute(read.held.file, savedContentAttribute);
        if (note && *note == savedContentNote(hashOfBytes())) {
            events = AuditEvents::keptAsStored;
        }
    }
    const std::string_view text = read.bytes;
    std::int64_t version = 0;
    const SharedDocument state(readDocument(
        memory_->reader, text, true,
        [&](std::int64_t stored) {
            refuseNewerVersions(stored);
            version = stored;
        },
        events,
        [&](std::string_view elements) {
            // Only a file whose hash vouched for its events keeps them.
            return StoredAuditEvents(std::make_shared<const KeptInFile>(
                duplicate(read.held.file), url_, KeptInFile::Read{text.size(), hashOfBytes()},
                static_cast<std::uint64_t>(elements.data() - text.data()), elements.size()));
        },
        // Room for a few more than last time: a change adds one.
        memory_->tasksSeen + memory_->tasksSeen / 16 + 16));
    if (storedVersion) {
        *storedVersion = version;
    }
    // The records hold copies of everything they need, and kept events are
    // read again from the file: its bytes go before the document is kept.
    read.bytes = PaddedBytes();
    memory_->remember(state, std::move(read.held), fingerprint, version);
    return state;
}

namespace {

// The initial document: one for every read of a missing file, so that they
// all show as the same snapshot. The holder here keeps it from ever being
// taken over for a change (see takeForChange).
SharedDocument sharedInitial() {
    static const SharedDocument initial(PersistedState::initial());
    return initial;
}

// Whether `folder` holds a state backup.
bool holdsStateBackups(const std::filesystem::path& folder);

// Runs a read of the state file in a data folder that is the user's alone: a
// missing file gives the initial document unless state backups show that it
// was there, or `heldData` that this store read data from it, and every
// failure but the store's own becomes `unreadable`.
template <class Read>
SharedDocument readStateFile(const LocalStore& store, bool heldData, Read read) {
    store.refuseUnprotectedFolder();
    try {
        if (const auto identity = fileIdentity(store.url())) {
            return read(*identity);
        }
    } catch (const LocalStoreError& error) {
        throw error.inFile(store.url());
    } catch (const Error& error) {
        throw LocalStoreError::unreadable(error.message()).inFile(store.url());
    }
    if (holdsStateBackups(store.stateBackupsFolder())) {
        throw LocalStoreError::missing(store.url(), store.stateBackupsFolder()).inFile(store.url());
    }
    if (heldData) {
        throw LocalStoreError::missing(store.url(), std::nullopt).inFile(store.url());
    }
    return sharedInitial();
}

} // namespace

void LocalStore::refuseUnprotectedFolder() const {
    checkDataFolder(url_, ::geteuid());
}

SharedDocument LocalStore::loadShared() const {
    return readStateFile(*this, memory_->heldData, [&](const FileIdentity& identity) {
        const Memory& memory = *memory_;
        return memory.state && memory.file.identity == identity ? memory.state : readAndRemember();
    });
}

SharedDocument LocalStore::loadForUpdateShared() const {
    return readStateFile(*this, memory_->heldData, [&](const FileIdentity& identity) {
        const Memory& memory = *memory_;
        if (!memory.state || memory.file.identity != identity) {
            return readAndRemember();
        }
        // The common case costs nothing: the file is held open and its last
        // change is old enough that any later one would show (see HeldFile).
        if (memory.file.changesShow) {
            return memory.state;
        }
        // Otherwise the bytes decide, read in small pieces (far cheaper than
        // parsing them).
        FileIdentity read;
        if (memory.fingerprint && fingerprintFile(url_, read) == *memory.fingerprint &&
            read == identity) {
            return memory.state;
        }
        return readAndRemember();
    });
}

std::optional<LocalStore::CheckedFile> LocalStore::checkedFile() const {
    if (reading_ == Reading::withoutAuditLog) {
        return std::nullopt;
    }
    // Proven unchanged as for a change, so the file held is the file there.
    const SharedDocument document = loadForUpdateShared();
    const Memory& memory = *memory_;
    if (!memory.state || memory.state != document || !memory.file.file) {
        return std::nullopt; // no file
    }
    return CheckedFile{duplicate(memory.file.file), memory.storedVersion};
}

PersistedState LocalStore::takeForChange(SharedDocument& document) const {
    Memory& memory = *memory_;
    // The memory lets go of its holder first, so that `document` is the only
    // one left unless something outside the store holds the document too.
    const bool remembered = memory.state == document;
    if (remembered) {
        memory.state.reset();
    }
    std::optional<PersistedState> taken = document.takeIfOnlyHolder();
    if (!taken) {
        if (remembered) {
            memory.state = document;
        }
        return *document;
    }
    memory.forget();
    return std::move(*taken);
}

void LocalStore::save(const PersistedState& state) const {
    PersistedState copy = state;
    saveShared(std::move(copy));
}

namespace {

// One state backup found in its folder.
struct ListedBackup {
    std::string name;
    struct stat info;
};

// The state backups in the open folder `folder`: regular files named as the
// store names them, never a symbolic link.
std::vector<ListedBackup> stateBackupsIn(const FileDescriptor& folder) {
    std::vector<ListedBackup> found;
    // The stream reads through a descriptor of its own, which it closes.
    FileDescriptor fd(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* const stream = fd ? ::fdopendir(fd.get()) : nullptr;
    if (stream == nullptr) {
        return found;
    }
    fd.release();
    while (const dirent* entry = ::readdir(stream)) {
        ListedBackup backup{.name = entry->d_name, .info = {}};
        if (isStateBackupName(backup.name) &&
            ::fstatat(folder.get(), entry->d_name, &backup.info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(backup.info.st_mode)) {
            found.push_back(std::move(backup));
        }
    }
    ::closedir(stream);
    return found;
}

FileDescriptor openFolder(const std::filesystem::path& folder) {
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool holdsStateBackups(const std::filesystem::path& folder) {
    const FileDescriptor open = openFolder(folder);
    return open && !stateBackupsIn(open).empty();
}

} // namespace

std::vector<std::filesystem::path> LocalStore::stateBackups() const {
    std::vector<std::filesystem::path> backups;
    const std::filesystem::path folder = stateBackupsFolder();
    const FileDescriptor open = openFolder(folder);
    if (open) {
        for (const ListedBackup& backup : stateBackupsIn(open)) {
            backups.push_back(folder / backup.name);
        }
    }
    return backups;
}

LocalStore::KeptFile LocalStore::keepPreviousFile(const std::filesystem::path& file) const {
    // An older installation's file; a hard link would pass its mode on. (Not
    // a file that a link in its place leads to: that one is the user's.)
    restrictPermissions(url_, 0600);
    const auto folder = stateBackupsFolder();
    createPrivateFolder(folder);
    KeptFile kept{.name = "state-" + Uuid::random().text() + ".json",
                  .folderWasOpen = restrictPermissions(folder, 0700)};
    // The previous version keeps its bytes under a second name: no copy.
    // Where the file system cannot link, the bytes are copied (as a whole
    // file or not at all).
    if (!linkFile(file, folder / kept.name)) {
        copyFileAtomically(file, folder / kept.name, 0600);
    }
    return kept;
}

void LocalStore::discardBackup(const KeptFile& kept) const noexcept {
    if (!kept.name.empty()) {
        ::unlink((stateBackupsFolder() / kept.name).c_str());
    }
}

void LocalStore::removeBackupsOfLiveFile(const std::filesystem::path& file) const noexcept {
    // Such a backup is a second name of the file, so only a file with more
    // than one name can have one: the common case lists nothing.
    struct stat live {};
    if (::stat(file.c_str(), &live) != 0 || live.st_nlink < 2) {
        return;
    }
    const FileDescriptor folder = openFolder(stateBackupsFolder());
    if (!folder) {
        return;
    }
    for (const ListedBackup& backup : stateBackupsIn(folder)) {
        if (backup.info.st_dev == live.st_dev && backup.info.st_ino == live.st_ino) {
            ::unlinkat(folder.get(), backup.name.c_str(), 0);
        }
    }
}

SharedDocument LocalStore::saveShared(PersistedState&& state) const {
    if (reading_ == Reading::withoutAuditLog) {
        throw std::logic_error("A store that reads documents without their audit log cannot save");
    }
    if (state.schemaVersion != PersistedState::currentSchemaVersion) {
        throw LocalStoreError::unsupportedSchema(state.schemaVersion);
    }
    state.validateTasks();
    createPrivateFolder(folderOf(url_));
    refuseUnprotectedFolder();
    if (url_.has_parent_path()) {
        restrictPermissions(url_.parent_path(), 0700);
    }
    // The file replaced: the state file, or the one a link in its place
    // leads to, so that the link stays. A link that leads nowhere is refused
    // here, before anything is written.
    const std::optional<std::filesystem::path> previous = fileToReplace(url_);
    const std::filesystem::path target = previous.value_or(url_);
    if (previous && memory_->locksHeld > 0) {
        // Left by a writer killed between keeping the previous file and
        // replacing it.
        removeBackupsOfLiveFile(target);
    }
    // Stops as soon as the text passes what the readers take.
    AtomicFileWriter file(target, 0600, largestFile_);
    if (target != url_) {
        // The file a link leads to is the user's: it keeps its mode.
        struct stat info {};
        if (::stat(target.c_str(), &info) == 0) {
            file.setPermissions(info.st_mode & 0777);
        }
    }
    ContentHash hash;
    std::uint64_t size = 0;
    try {
        json::Writer writer(
            [&](std::string_view chunk) {
                file.write(chunk);
                hash.update(chunk);
                size += chunk.size();
            },
            json::Writer::Style::pretty);
        write(writer, state);
        writer.finish();
    } catch (const FileTooLargeError& error) {
        // The store's own refusal, so that callers can tell it from a write
        // that failed (a full disk) and say what it means.
        throw LocalStoreError::tooLarge(error.message());
    }
    // What was written, recorded with it (see savedContentAttribute).
    file.setExtendedAttribute(savedContentAttribute, savedContentNote(hash.value()));
    // Only once the new file is whole and on disk does the previous one get
    // its backup, a moment before it is replaced: a save that fails on the
    // way (a full disk, a size limit) leaves no second name of the live file,
    // which an edit in place would change along with it.
    file.flush();
    const KeptFile backup = previous ? keepPreviousFile(target) : KeptFile();
    HeldFile held;
    try {
        held = file.commitHoldingIt();
    } catch (...) {
        discardBackup(backup);
        throw;
    }
    SharedDocument saved(std::move(state));
    memory_->remember(saved, std::move(held), FileFingerprint{size, hash.value()});
    if (memory_->locksHeld > 0) {
        tidyUnderLock(backup);
    }
    return saved;
}

void LocalStore::tidyUnderLock(const KeptFile& justMade) const noexcept {
    try {
        const auto folder = folderOf(url_);
        // Only the program writes temporary files into its data folder.
        sweepAbandonedTemporaryFiles(folder, [](std::string_view) { return true; });
        sweepAbandonedTemporaryFiles(
            stateBackupsFolder(), [](std::string_view name) { return name.starts_with("state-"); });
        const auto hostsWork = folder / hostsWorkFolderName;
        const auto hostsWorkFile = [](std::string_view name) { return name.starts_with("hosts-"); };
        sweepAbandonedTemporaryFiles(hostsWork, hostsWorkFile);
        restrictFolder(hostsWork, hostsWorkFile);
        // Listing the backups costs little once they are bounded; without a
        // retention they are listed only to narrow an older installation's.
        if (retention_ || justMade.folderWasOpen) {
            keepStateBackupsBounded(justMade.name);
        }
    } catch (...) {
        // The save itself succeeded; tidying waits for the next one.
    }
}

void LocalStore::keepStateBackupsBounded(const std::string& justMade) const {
    const FileDescriptor folder = openFolder(stateBackupsFolder());
    if (!folder) {
        return;
    }
    std::vector<StateBackupFile> files;
    for (const ListedBackup& backup : stateBackupsIn(folder)) {
        const struct stat& info = backup.info;
        // Copies made by an older installation.
        if ((info.st_mode & 077) != 0) {
            restrictPermissionsAt(folder.get(), backup.name.c_str(), 0600);
        }
        files.push_back({.name = backup.name,
                         .modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec),
                         .modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec),
                         .device = static_cast<std::uint64_t>(info.st_dev),
                         .inode = static_cast<std::uint64_t>(info.st_ino)});
    }
    if (retention_) {
        for (const std::string& name :
             stateBackupsToRemove(files, justMade, retention_->now(), retention_->calendar())) {
            ::unlinkat(folder.get(), name.c_str(), 0);
        }
    }
}

std::optional<LocalStore::StateBackup> LocalStore::newestReadableStateBackup() const {
    const FileDescriptor folder = openFolder(stateBackupsFolder());
    if (!folder) {
        return std::nullopt;
    }
    std::vector<ListedBackup> backups = stateBackupsIn(folder);
    const auto time = [](const ListedBackup& backup) {
        return std::pair(backup.info.st_mtim.tv_sec, backup.info.st_mtim.tv_nsec);
    };
    std::sort(backups.begin(), backups.end(), [&](const ListedBackup& a, const ListedBackup& b) {
        return time(a) != time(b) ? time(a) > time(b) : a.name < b.name;
    });
    for (const ListedBackup& backup : backups) {
        const std::filesystem::path file = stateBackupsFolder() / backup.name;
        try {
            const PersistedState state =
                decode(readFile(file, largestFile_), [](std::int64_t version) {
                    if (version != PersistedState::currentSchemaVersion) {
                        throw LocalStoreError::unsupportedSchema(version);
                    }
                });
            const double seconds = static_cast<double>(backup.info.st_mtim.tv_sec) +
                                   static_cast<double>(backup.info.st_mtim.tv_nsec) / 1e9;
            return StateBackup{file, Instant::fromUnixSeconds(seconds), state.revision};
        } catch (const Error&) {
            // Not one to restore: the next older one may be.
        }
    }
    return std::nullopt;
}

void LocalStore::migrateToCurrentSchema() const {
    refuseUnprotectedFolder();
    // Checked before the lock too, so that a fresh installation gets no folder
    // and no lock file from a migration that has nothing to do.
    if (!fileIdentity(url_)) {
        return;
    }
    withExclusiveLock([&] {
        if (!fileIdentity(url_)) {
            return;
        }
        // The common case reads the document whole, once: the store keeps it
        // for the loads that follow.
        std::int64_t version = 0;
        try {
            readAndRemember(&version);
        } catch (const Error&) {
            // Probe failures pass through as the reader gives them; a file
            // that holds a known version but not a readable document is left
            // for the load to report.
            const PaddedBytes bytes = readFilePadded(url_, json::padding, largestFile_);
            version = probeSchemaVersion(bytes);
        }
        if (version < PersistedState::currentSchemaVersion) {
            saveShared(loadForUpdate());
        }
    });
}

LocalStore::LockGuard::LockGuard(const LocalStore& store) {
    createPrivateFolder(folderOf(store.url_));
    store.refuseUnprotectedFolder();
    const auto path = store.lockURL();
    // Never through a link: the lock file is made in the data folder and
    // nowhere else.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (error == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            throw LocalStoreError::lockFailed("The lock file \"" + path.string() +
                                              "\" is a symbolic link");
        }
        throw LocalStoreError::lockFailed(describeErrno(error));
    }
    fd_ = FileDescriptor(fd);
    const int error = takeExclusiveLock(fd_.get(), *store.lockWait_);
    if (error != 0) {
        if (error == EWOULDBLOCK) {
            throw LocalStoreError::lockBusy();
        }
        throw LocalStoreError::lockFailed(describeErrno(error));
    }
    memory_ = store.memory_.get();
    // Copies of the store on other threads (tests) share the memory, which
    // the lock orders: the last holder's changes happen before ours.
    takeOver(memory_);
    ++memory_->locksHeld;
}

LocalStore::LockGuard::~LockGuard() {
    --memory_->locksHeld;
    handOff(memory_);
    ::flock(fd_.get(), LOCK_UN);
}

} // namespace kestrelane
