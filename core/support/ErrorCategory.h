#pragma once

namespace kestrelane {

// The family an error belongs to, one per error type, stated once by the type
// itself (FamilyError or KindedError, see Error). Whoever maps errors (the
// app's error kinds, the agent's codes) switches over it without a default
// case, so that the compiler names every mapping a new family has yet to be
// added to. That is why families of the layers above are named here too: only
// by name, as nothing here includes them.
enum class ErrorCategory {
    general,                // GeneralError
    system,                 // SystemError
    encoding,               // EncodingError
    jsonRead,               // json::ReadError and json::SyntaxError
    unprotectedPath,        // UnprotectedPathError
    productivityValidation, // ProductivityValidationError
    localStore,             // LocalStoreError
    taskStore,              // TaskStoreError
    dataBackup,             // DataBackupError
    blocking,               // BlockingError
    hostsDocument,          // HostsDocumentError
    domainRule,             // DomainRuleError
    session,                // SessionError
    taskSession,            // TaskSessionError
    recommendation,         // RecommendationError
    agentService,           // AgentServiceError
    hostsHelper,            // helper::HostsHelperError
    syncModel,              // SyncModelError
    cloudPairingTransport,  // CloudPairingTransportError
    deviceIdentity,         // DeviceIdentityError
};

} // namespace kestrelane
