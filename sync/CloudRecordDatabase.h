#pragma once

#include "sync/CloudRecordEnvelope.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrelane {

// One raw answer of the record database: the changed records in the order the
// database gives them, deleted ones marked, and the cursor to hand back next
// time (its bytes mean something only to the database).
struct CloudDatabaseChangeBatch {
    std::vector<CloudRecordEnvelope> records{};
    std::optional<std::string> cursor{};
};

// The cloud record database, reached only through this interface; this system
// holds no implementation of it. Each operation blocks until done, should
// report failures as CloudPairingTransportError (anything else counts as the
// database being offline), and must allow calls from several threads at once.
class CloudRecordDatabase {
public:
    virtual ~CloudRecordDatabase() = default;

    // Makes sure the database reports changes of records of these types.
    virtual void ensureSubscriptions(const std::set<std::string>& recordTypes) = 0;
    // Stores the record; a later save under the same identifier is a newer
    // version of the same record.
    virtual void save(const CloudRecordEnvelope& record) = 0;
    // The records changed after `cursor` (none: all records).
    virtual CloudDatabaseChangeBatch fetchChanges(const std::optional<std::string>& cursor) = 0;
};

} // namespace kestrelane
