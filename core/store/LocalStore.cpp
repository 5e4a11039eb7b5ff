#include "LocalStore.h"

#include "support/Files.h"
#include "support/JsonReader.h"
#include "support/JsonWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane {

namespace {

// Reads only "schemaVersion"; every other key is ignored.
std::int64_t probeSchemaVersion(const json::Value& root) {
    return root.object().required("schemaVersion").int64();
}

void validateTasks(const PersistedState& state) {
    for (const FocusTask& task : state.tasks) {
        task.validate();
    }
}

// Whether the state file is there. Only a missing file (or folder) counts as
// absent: a file that cannot be looked at (a folder without search permission)
// is an error, never mistaken for a fresh start.
bool stateFileExists(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return true;
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        return false;
    }
    throw SystemError("Could not read \"" + path.string() + "\": " + describeErrno(error), error);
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

PersistedState LocalStore::decode(const json::Value& root) {
    try {
        const std::int64_t version = probeSchemaVersion(root);
        if (version > PersistedState::currentSchemaVersion) {
            throw LocalStoreError::unsupportedSchema(version);
        }
        PersistedState state = PersistedState::fromJSON(root);
        validateTasks(state);
        return state;
    } catch (const LocalStoreError&) {
        throw;
    } catch (const Error& error) {
        throw LocalStoreError::unreadable(error.message());
    }
}

PersistedState LocalStore::load() const {
    try {
        if (!stateFileExists(url_)) {
            return PersistedState::initial();
        }
        const json::Document document = json::Document::load(url_);
        return decode(document.root());
    } catch (const LocalStoreError&) {
        throw;
    } catch (const Error& error) {
        throw LocalStoreError::unreadable(error.message());
    }
}

void LocalStore::save(const PersistedState& state) const {
    if (state.schemaVersion != PersistedState::currentSchemaVersion) {
        throw LocalStoreError::unsupportedSchema(state.schemaVersion);
    }
    validateTasks(state);
    createDirectories(folderOf(url_));
    if (stateFileExists(url_)) {
        const auto folder = stateBackupsFolder();
        createDirectories(folder);
        copyFileAtomically(url_, folder / ("state-" + Uuid::random().text() + ".json"));
    }
    AtomicFileWriter file(url_);
    json::Writer writer([&](std::string_view chunk) { file.write(chunk); },
                        json::Writer::Style::pretty);
    write(writer, state);
    writer.finish();
    file.commit();
}

void LocalStore::migrateToCurrentSchema() const {
    // Checked before the lock too, so that a fresh installation gets no folder
    // and no lock file from a migration that has nothing to do.
    if (!stateFileExists(url_)) {
        return;
    }
    withExclusiveLock([&] {
        if (!stateFileExists(url_)) {
            return;
        }
        // Probe failures pass through as the reader gives them.
        const json::Document document = json::Document::load(url_);
        if (probeSchemaVersion(document.root()) < PersistedState::currentSchemaVersion) {
            save(load());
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
