/*
 * Carries pairing data through a cloud record database. Publishing maps a device, session intent
 * or acknowledgement to a record envelope stamped with the clock's time and saves it. Fetching
 * maps the raw change batch into typed lists with one newest record per key. Both paths first make
 * sure the database subscriptions exist, at most once per successful call. A mutex guards the
 * pairing state and the subscription flag; each success sets the state to paired and each failure
 * turns its exception into a state before rethrowing it. Only a fully mapped fetch stores the new
 * cursor, so a failed one leaves the old cursor for the next attempt.
 */
#include "sync/CloudKitPairingTransport.h"

#include "sync/CloudKitRecordMapper.h"
#include "sync/CloudPairingTransportError.h"
#include "sync/SyncModelError.h"

#include <algorithm>
#include <map>
#include <optional>

namespace kestrelane {

namespace {

// Copies the values in the map's key order, which gives the batch built by map its order.
template <class Map>
auto valuesOf(const Map& map) {
    std::vector<typename Map::mapped_type> values;
    values.reserve(map.size());
    for (const auto& [key, value] : map) {
        values.push_back(value);
    }
    return values;
}

// Holds `record` under `key` unless a record held there is at least as new;
// on a tie the record met first stays.
template <class Map, class Key, class Record, class Newer>
void holdNewest(Map& held, Key key, Record record, Newer isNewer) {
    const auto existing = held.find(key);
    if (existing == held.end()) {
        held.emplace(std::move(key), std::move(record));
    } else if (isNewer(record, existing->second)) {
        existing->second = std::move(record);
    }
}

// Keeps one device per id, one intent per session and one acknowledgement per identity, the newest
// judged by lastSeenAt, revision and appliedRevision. Deleted record ids are only collected and
// sorted, never merged, so an id deleted twice appears twice.
PairingChangeBatch map(const CloudDatabaseChangeBatch& raw) {
    // Ordered maps give the batch its order: ids and identities by byte
    // (code point) order, sessions by UUID bytes, which is the order of their
    // upper-case text.
    std::map<std::string, PairedDevice> devices;
    std::map<Uuid, SyncedSessionIntent> intents;
    std::map<std::string, EnforcementAcknowledgement> acknowledgements;
    std::vector<std::string> deleted;

    for (const auto& envelope : raw.records) {
        if (envelope.isDeleted) {
            deleted.push_back(envelope.recordID);
        } else if (envelope.recordType == CloudKitRecordMapper::deviceRecordType) {
            auto device = CloudKitRecordMapper::device(envelope);
            std::string id = device.id;
            holdNewest(devices, std::move(id), std::move(device),
                       [](const PairedDevice& incoming, const PairedDevice& current) {
                           return current.lastSeenAt < incoming.lastSeenAt;
                       });
        } else if (envelope.recordType == CloudKitRecordMapper::intentRecordType) {
            auto intent = CloudKitRecordMapper::intent(envelope);
            const Uuid session = intent.sessionID;
            holdNewest(intents, session, std::move(intent),
                       [](const SyncedSessionIntent& incoming, const SyncedSessionIntent& current) {
                           return current.revision < incoming.revision;
                       });
        } else if (envelope.recordType == CloudKitRecordMapper::acknowledgementRecordType) {
            auto acknowledgement = CloudKitRecordMapper::acknowledgement(envelope);
            std::string identity = acknowledgement.id();
            holdNewest(acknowledgements, std::move(identity), std::move(acknowledgement),
                       [](const EnforcementAcknowledgement& incoming,
                          const EnforcementAcknowledgement& current) {
                           return current.appliedRevision < incoming.appliedRevision;
                       });
        }
        // Records of any other type are another client's business.
    }
    // Sorted so deletions come in byte order like the other lists, whatever order the database
    // returned them in.
    std::sort(deleted.begin(), deleted.end());
    return PairingChangeBatch{
        .devices = valuesOf(devices),
        .intents = valuesOf(intents),
        .acknowledgements = valuesOf(acknowledgements),
        .deletedRecordIDs = std::move(deleted),
        .cursor = raw.cursor,
    };
}

} // namespace

CloudKitPairingTransport::CloudKitPairingTransport(CloudRecordDatabase& database,
                                                   CloudCursorStoring& cursorStore, Clock clock)
    : database_(database), cursorStore_(cursorStore), clock_(std::move(clock)) {}

// Returns a copy taken under the lock, so a reader on another thread sees a whole value.
PairingState CloudKitPairingTransport::pairingState() const {
    const std::lock_guard lock(mutex_);
    return state_;
}

void CloudKitPairingTransport::setState(PairingState state) {
    const std::lock_guard lock(mutex_);
    state_ = state;
}

// Callers pass the exception being handled. Only transport failures and unknown exceptions change
// the state; a SyncModelError other than unsupportedSchemaVersion leaves it as it was. A
// permissionDenied error, for example, sets permissionDenied, and a databaseFailure shows as
// offline.
void CloudKitPairingTransport::updateState(std::exception_ptr error) {
    std::optional<PairingState> state;
    try {
        std::rethrow_exception(error);
    } catch (const SyncModelError& syncError) {
        if (syncError.kind() == SyncModelErrorKind::unsupportedSchemaVersion) {
            state = PairingState::schemaUnsupported;
        }
        // A corrupt record says nothing about the connection.
    } catch (const CloudPairingTransportError& cloudError) {
        switch (cloudError.kind()) {
        case CloudPairingTransportErrorKind::waitingForICloud:
            state = PairingState::waitingForICloud;
            break;
        case CloudPairingTransportErrorKind::permissionDenied:
            state = PairingState::permissionDenied;
            break;
        case CloudPairingTransportErrorKind::offline:
        case CloudPairingTransportErrorKind::databaseFailure:
            state = PairingState::offline;
            break;
        }
    } catch (...) {
        state = PairingState::offline;
    }
    if (state) {
        setState(*state);
    }
}

// The lock is not held across the database call. A call that throws leaves the flag false, so the
// next publish or fetch asks again.
void CloudKitPairingTransport::ensureSubscriptions() {
    {
        const std::lock_guard lock(mutex_);
        if (subscriptionsReady_) {
            return;
        }
    }
    database_.ensureSubscriptions(CloudKitRecordMapper::recordTypes());
    const std::lock_guard lock(mutex_);
    subscriptionsReady_ = true;
}

// The state is updated first and the original exception then rethrown, so callers still see the
// error itself.
void CloudKitPairingTransport::publishEnvelope(const CloudRecordEnvelope& envelope) {
    try {
        ensureSubscriptions();
        database_.save(envelope);
    } catch (...) {
        updateState(std::current_exception());
        throw;
    }
    setState(PairingState::paired);
}

void CloudKitPairingTransport::publish(const PairedDevice& device) {
    // Each publish stamps its record with the clock's time at that call.
    publishEnvelope(CloudKitRecordMapper::record(device, clock_()));
}

void CloudKitPairingTransport::publish(const SyncedSessionIntent& intent) {
    publishEnvelope(CloudKitRecordMapper::record(intent, clock_()));
}

void CloudKitPairingTransport::publish(const EnforcementAcknowledgement& acknowledgement) {
    publishEnvelope(CloudKitRecordMapper::record(acknowledgement, clock_()));
}

PairingChangeBatch
CloudKitPairingTransport::fetchChanges(const std::optional<std::string>& cursor) {
    // Declared outside the try so that raw.cursor is still at hand after mapping succeeds.
    CloudDatabaseChangeBatch raw;
    PairingChangeBatch batch;
    try {
        ensureSubscriptions();
        raw = database_.fetchChanges(cursor);
        batch = map(raw);
    } catch (...) {
        updateState(std::current_exception());
        throw;
    }
    // Exactly the database's cursor: an absent one removes the stored one.
    cursorStore_.save(raw.cursor);
    setState(PairingState::paired);
    return batch;
}

} // namespace kestrelane
