#include "LocalStore.h"

#include "support/ContentHash.h"
#include "support/Files.h"
#include "support/JsonReader.h"
#include "support/JsonWriter.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

void validateTasks(const PersistedState& state) {
    for (const FocusTask& task : state.tasks) {
        task.validate();
    }
}

// The folder that holds `path`; "." for a bare file name.
std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

} // namespace

std::filesystem::path LocalStore::lockURL() const {
    std::filesystem::path lock = url_;
    lock += ".lock";
    return lock;
}

std::filesystem::path LocalStore::stateBackupsFolder() const {
    return folderOf(url_) / "State Backups";
}

void LocalStore::refuseNewerVersions(std::int64_t storedVersion) {
    if (storedVersion > PersistedState::currentSchemaVersion) {
        throw LocalStoreError::unsupportedSchema(storedVersion);
    }
}

namespace {

// Reads a stored document in one pass: see LocalStore::decode.
PersistedState readDocument(std::string_view text, bool padded,
                            const LocalStore::VersionCheck& checkVersion, bool keepAuditEvents) {
    bool versionChecked = false;
    PersistedState state;
    try {
        const PersistedState::Reading reading{
            .checkVersion =
                [&](std::int64_t version) {
                    checkVersion(version);
                    versionChecked = true;
                },
            .keepAuditEvents = keepAuditEvents,
        };
        const auto read = [&](json::Cursor& root) {
            state = PersistedState::fromJSON(root, reading);
        };
        json::StreamReader reader;
        if (padded) {
            reader.readPadded(text, read);
        } else {
            reader.read(text, read);
        }
        validateTasks(state);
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
    return readDocument(text, false, checkVersion, true);
}

struct LocalStore::Memory {
    std::shared_ptr<const PersistedState> state;
    // The file the document came from, held open, with its identity then.
    HeldFile file;
    // The size and hash of the file's bytes, for a file whose identity alone
    // cannot prove it unchanged.
    std::optional<FileFingerprint> fingerprint;

    void remember(std::shared_ptr<const PersistedState> document, HeldFile from,
                  std::optional<FileFingerprint> bytes) {
        state = std::move(document);
        file = std::move(from);
        fingerprint = bytes;
    }
    void forget() { remember(nullptr, HeldFile(), std::nullopt); }
};

LocalStore::LocalStore(std::filesystem::path url, Reading reading)
    : url_(std::move(url)), reading_(reading), memory_(std::make_shared<Memory>()) {}

std::shared_ptr<const PersistedState>
LocalStore::readAndRemember(std::int64_t* storedVersion) const {
    PaddedFile read = readFileHoldingIt(url_, json::padding);
    std::optional<FileFingerprint> fingerprint;
    if (!read.held.changesShow) {
        ContentHash hash;
        hash.update(read.bytes);
        fingerprint = FileFingerprint{read.bytes.size(), hash.value()};
    }
    // Made changeable, for takeForChange(); shared only as const.
    const auto state = std::make_shared<PersistedState>(readDocument(
        read.bytes, true,
        [&](std::int64_t version) {
            refuseNewerVersions(version);
            if (storedVersion) {
                *storedVersion = version;
            }
        },
        reading_ == Reading::whole));
    // The records hold copies of everything they need: the file's bytes go
    // (and with them any lease on the file) before the document is kept.
    read.bytes = PaddedBytes();
    memory_->remember(state, std::move(read.held), fingerprint);
    return state;
}

namespace {

// The initial document, shared without copying it.
std::shared_ptr<const PersistedState> sharedInitial() {
    return std::shared_ptr<const PersistedState>(std::shared_ptr<void>(),
                                                 &PersistedState::initial());
}

// Runs a read of the state file: a missing file gives the initial document, and
// every failure but the store's own becomes `unreadable`.
template <class Read>
std::shared_ptr<const PersistedState> readStateFile(const std::filesystem::path& url, Read read) {
    try {
        const auto identity = fileIdentity(url);
        return identity ? read(*identity) : sharedInitial();
    } catch (const LocalStoreError&) {
        throw;
    } catch (const Error& error) {
        throw LocalStoreError::unreadable(error.message());
    }
}

} // namespace

std::shared_ptr<const PersistedState> LocalStore::loadShared() const {
    return readStateFile(url_, [&](const FileIdentity& identity) {
        const Memory& memory = *memory_;
        return memory.state && memory.file.identity == identity ? memory.state : readAndRemember();
    });
}

std::shared_ptr<const PersistedState> LocalStore::loadForUpdateShared() const {
    return readStateFile(url_, [&](const FileIdentity& identity) {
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

PersistedState LocalStore::takeForChange(std::shared_ptr<const PersistedState>& document) const {
    Memory& memory = *memory_;
    const long holders = memory.state == document ? 2 : 1;
    // The initial document is shared without an owner (no count at all): it
    // is always copied.
    if (document.use_count() != holders) {
        return *document;
    }
    // The last other holder, on whatever thread, released it before the count
    // fell: its reads happen before the changes made from here on.
    std::atomic_thread_fence(std::memory_order_acquire);
    memory.forget();
    // The document was made changeable (readAndRemember, saveShared); only
    // the pointers to it were const.
    PersistedState taken = std::move(const_cast<PersistedState&>(*document));
    document.reset();
    return taken;
}

void LocalStore::save(const PersistedState& state) const {
    PersistedState copy = state;
    saveShared(std::move(copy));
}

std::shared_ptr<const PersistedState> LocalStore::saveShared(PersistedState&& state) const {
    if (reading_ != Reading::whole) {
        throw std::logic_error("A store that reads documents without their audit log cannot save");
    }
    if (state.schemaVersion != PersistedState::currentSchemaVersion) {
        throw LocalStoreError::unsupportedSchema(state.schemaVersion);
    }
    validateTasks(state);
    createDirectories(folderOf(url_));
    // The previous file is copied by the kernel and on its way to disk while
    // the new document is encoded; it is committed first all the same.
    std::optional<AtomicFileWriter> backup;
    if (fileIdentity(url_)) {
        const auto folder = stateBackupsFolder();
        createDirectories(folder);
        backup.emplace(folder / ("state-" + Uuid::random().text() + ".json"));
        backup->copyFrom(url_);
    }
    AtomicFileWriter file(url_);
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
    } catch (...) {
        // As when the copy is made first: a save that fails after it leaves
        // the backup in place.
        if (backup) {
            try {
                backup->commit();
            } catch (...) {
            }
        }
        throw;
    }
    if (backup) {
        backup->commit();
    }
    HeldFile held = file.commitHoldingIt();
    std::shared_ptr<const PersistedState> saved =
        std::make_shared<PersistedState>(std::move(state));
    memory_->remember(saved, std::move(held), FileFingerprint{size, hash.value()});
    return saved;
}

void LocalStore::migrateToCurrentSchema() const {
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
            const PaddedBytes bytes = readFilePadded(url_, json::padding);
            version = probeSchemaVersion(bytes);
        }
        if (version < PersistedState::currentSchemaVersion) {
            saveShared(loadForUpdate());
        }
    });
}

LocalStore::LockGuard::LockGuard(const LocalStore& store) {
    createDirectories(folderOf(store.url_));
    const auto path = store.lockURL();
    do {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        throw LocalStoreError::lockFailed(describeErrno(errno));
    }
    int result = 0;
    do {
        result = ::flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd_);
        throw LocalStoreError::lockFailed(describeErrno(error));
    }
}

LocalStore::LockGuard::~LockGuard() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

} // namespace kestrelane
