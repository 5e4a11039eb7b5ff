/*
 * Factories for the cloud database's four error kinds. Only databaseFailure keeps a description,
 * which it also puts into its log message; the other three carry an empty description and a fixed
 * message.
 */
#include "sync/CloudPairingTransportError.h"

namespace kestrelane {

CloudPairingTransportError CloudPairingTransportError::databaseFailure(std::string description) {
    // The message is built before the description is moved into the error below; after that move
    // the description can no longer be read.
    std::string message = "The cloud record database failed: " + description;
    return CloudPairingTransportError(CloudPairingTransportErrorKind::databaseFailure,
                                      std::move(description), std::move(message));
}

CloudPairingTransportError CloudPairingTransportError::waitingForICloud() {
    // {} gives an empty description, which is what description() returns for every kind except
    // databaseFailure.
    return CloudPairingTransportError(CloudPairingTransportErrorKind::waitingForICloud, {},
                                      "No cloud account is available yet.");
}

CloudPairingTransportError CloudPairingTransportError::offline() {
    return CloudPairingTransportError(CloudPairingTransportErrorKind::offline, {},
                                      "The cloud record database cannot be reached.");
}

CloudPairingTransportError CloudPairingTransportError::permissionDenied() {
    return CloudPairingTransportError(CloudPairingTransportErrorKind::permissionDenied, {},
                                      "The cloud account refuses access.");
}

} // namespace kestrelane
