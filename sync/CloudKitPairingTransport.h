#pragma once

#include "core/support/Instant.h"
#include "sync/CloudCursorStoring.h"
#include "sync/CloudRecordDatabase.h"
#include "sync/PairingState.h"
#include "sync/PairingTransport.h"

#include <exception>
#include <functional>
#include <mutex>

namespace kestrelane {

// The pairing transport over the cloud record database: each sync record is
// one cloud record, change subscriptions are asked for until the database has
// confirmed them once, each fetched cursor goes to the cursor store, and the
// pairing state says how the last publish or fetch went.
//
// Operations may be called from several threads. The transport's own state
// (the subscription flag and the pairing state) is changed under its lock,
// but the lock is never held while the database or the cursor store works, so
// other operations run during those waits: two operations that start before
// the first subscription request succeeded may both ask for subscriptions, and
// the pairing state ends as written by whichever operation finishes last.
class CloudKitPairingTransport : public PairingTransport {
public:
    using Clock = std::function<Instant()>;

    // `database` and `cursorStore` must outlive the transport; `clock` dates
    // the records it publishes. Nothing is called at construction.
    CloudKitPairingTransport(CloudRecordDatabase& database, CloudCursorStoring& cursorStore,
                             Clock clock);

    CloudKitPairingTransport(const CloudKitPairingTransport&) = delete;
    CloudKitPairingTransport& operator=(const CloudKitPairingTransport&) = delete;

    // waitingForICloud until the first publish or fetch ends.
    PairingState pairingState() const;

    // Store the record for the other devices. A record that cannot be encoded
    // fails before the database is called and leaves the state as it was; a
    // database failure updates the state and passes on unchanged.
    void publish(const PairedDevice& device) override;
    void publish(const SyncedSessionIntent& intent) override;
    void publish(const EnforcementAcknowledgement& acknowledgement) override;

    // The changes after `cursor` (the caller holds the cursor; the store is
    // only written). One unreadable record of a known type fails the whole
    // fetch, and then the cursor store is not written.
    PairingChangeBatch fetchChanges(const std::optional<std::string>& cursor) override;

private:
    void publishEnvelope(const CloudRecordEnvelope& envelope);
    void ensureSubscriptions();
    void setState(PairingState state);
    void updateState(std::exception_ptr error);

    CloudRecordDatabase& database_;
    CloudCursorStoring& cursorStore_;
    Clock clock_;

    mutable std::mutex mutex_;
    bool subscriptionsReady_ = false; // never reset once true
    PairingState state_ = PairingState::waitingForICloud;
};

} // namespace kestrelane
