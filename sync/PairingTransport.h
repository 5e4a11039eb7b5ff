#pragma once

#include "sync/EnforcementAcknowledgement.h"
#include "sync/PairedDevice.h"
#include "sync/PairingChangeBatch.h"
#include "sync/SyncedSessionIntent.h"

#include <optional>
#include <string>

namespace kestrelane {

// How the devices exchange records. Each operation blocks until it is done and
// reports failure by throwing; callers rely only on success or failure of the
// publishes and on the fields of a fetched batch. Implementations must allow
// operations from several threads at once.
class PairingTransport {
public:
    virtual ~PairingTransport() = default;

    virtual void publish(const PairedDevice& device) = 0;
    virtual void publish(const SyncedSessionIntent& intent) = 0;
    virtual void publish(const EnforcementAcknowledgement& acknowledgement) = 0;
    // The changes made after `cursor` (none: all changes), with the cursor
    // that follows them.
    virtual PairingChangeBatch fetchChanges(const std::optional<std::string>& cursor) = 0;
};

} // namespace kestrelane
