#include "LocalStore.h"

#include "support/Files.h"
#include "support/JsonReader.h"
#include "support/JsonWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kestrelane {

namespace {

// Reads only "schemaVersion"; every other key is ignored.
std::int64_t probeSchemaVersion(const json::Document& document) {
    return document.root().object().required("schemaVersion").int64();
}

void validateTasks(const PersistedState& state) {
    for (const FocusTask& task : state.tasks) {
        task.validate();
    }
}

} // namespace

std::filesystem::path LocalStore::lockURL() const {
    std::filesystem::path lock = url_;
    lock += ".lock";
    return lock;
}

std::filesystem::path LocalStore::stateBackupsFolder() const {
    return url_.parent_path() / "State Backups";
}

PersistedState LocalStore::load() const {
    if (!fileExists(url_)) {
        return PersistedState::initial();
    }
    try {
        const json::Document document = json::Document::load(url_);
        const std::int64_t version = probeSchemaVersion(document);
        if (version > PersistedState::currentSchemaVersion) {
            throw LocalStoreError::unsupportedSchema(version);
        }
        PersistedState state = PersistedState::fromJSON(document.root());
        validateTasks(state);
        return state;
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
    createDirectories(url_.parent_path());
    if (fileExists(url_)) {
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
    if (!fileExists(url_)) {
        return;
    }
    // Probe failures pass through as the reader gives them.
    const json::Document document = json::Document::load(url_);
    if (probeSchemaVersion(document) < PersistedState::currentSchemaVersion) {
        save(load());
    }
}

LocalStore::LockGuard::LockGuard(const LocalStore& store) {
    createDirectories(store.url_.parent_path());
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
