#pragma once

#include "sync/CloudPairingTransportError.h"
#include "sync/CloudRecordDatabase.h"

#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrelane::testing {

// An in-memory record database: the current records by identifier, and a
// change log that fetches read from. Its cursor is the opaque text
// "log:<entries seen>". Each operation can be made to fail once.
class FakeCloudRecordDatabase : public CloudRecordDatabase {
public:
    void ensureSubscriptions(const std::set<std::string>& recordTypes) override {
        const std::lock_guard lock(mutex_);
        subscriptionRequests.push_back(recordTypes);
        throwIfSet(subscriptionFailure);
    }

    void save(const CloudRecordEnvelope& record) override {
        const std::lock_guard lock(mutex_);
        throwIfSet(saveFailure);
        saves.push_back(record);
        records[record.recordID] = record;
        log.push_back(record);
    }

    CloudDatabaseChangeBatch fetchChanges(const std::optional<std::string>& cursor) override {
        if (duringFetch) {
            duringFetch();
        }
        const std::lock_guard lock(mutex_);
        fetchCursors.push_back(cursor);
        throwIfSet(fetchFailure);
        std::size_t start = 0;
        if (cursor) {
            if (!cursor->starts_with("log:")) {
                throw CloudPairingTransportError::databaseFailure("unknown cursor");
            }
            start = std::stoul(cursor->substr(4));
        }
        CloudDatabaseChangeBatch batch;
        for (std::size_t i = start; i < log.size(); ++i) {
            batch.records.push_back(log[i]);
        }
        batch.cursor =
            omitCursor ? std::nullopt : std::optional("log:" + std::to_string(log.size()));
        return batch;
    }

    // Puts a record into the log as another client would, unchecked.
    void append(const CloudRecordEnvelope& record) {
        const std::lock_guard lock(mutex_);
        records[record.recordID] = record;
        log.push_back(record);
    }
    // Deletes a record; the log reports it with only its type and identifier.
    void remove(const std::string& recordType, const std::string& recordID) {
        const std::lock_guard lock(mutex_);
        records.erase(recordID);
        log.push_back(CloudRecordEnvelope{recordType, recordID, "", Instant(), true});
    }

    std::exception_ptr subscriptionFailure;
    std::exception_ptr saveFailure;
    std::exception_ptr fetchFailure;
    bool omitCursor = false;           // fetches return no cursor
    std::function<void()> duringFetch; // runs while a fetch is waiting

    std::map<std::string, CloudRecordEnvelope> records;
    std::vector<CloudRecordEnvelope> log;
    std::vector<std::set<std::string>> subscriptionRequests;
    std::vector<CloudRecordEnvelope> saves;
    std::vector<std::optional<std::string>> fetchCursors;

private:
    static void throwIfSet(std::exception_ptr& failure) {
        if (failure) {
            const auto error = failure;
            failure = nullptr;
            std::rethrow_exception(error);
        }
    }

    std::mutex mutex_;
};

} // namespace kestrelane::testing
