#pragma once

#include "core/support/Error.h"

#include <string>

namespace kestrelane {

enum class CloudPairingTransportErrorKind {
    databaseFailure,
    waitingForICloud,
    offline,
    permissionDenied
};

// How the cloud record database reports its failures. Never shown to the
// user; the transport turns it into its pairing state. The message is for
// logs only (for databaseFailure, the database's own description).
class CloudPairingTransportError
    : public KindedError<CloudPairingTransportErrorKind, ErrorCategory::cloudPairingTransport> {
public:
    static CloudPairingTransportError databaseFailure(std::string description);
    static CloudPairingTransportError waitingForICloud();
    static CloudPairingTransportError offline();
    static CloudPairingTransportError permissionDenied();

    // The database's description, for databaseFailure; empty otherwise.
    const std::string& description() const { return description_; }

    bool operator==(const CloudPairingTransportError&) const = default;

private:
    CloudPairingTransportError(CloudPairingTransportErrorKind kind, std::string description,
                               std::string message)
        : KindedError(kind, std::move(message)), description_(std::move(description)) {}

    std::string description_;
};

} // namespace kestrelane
