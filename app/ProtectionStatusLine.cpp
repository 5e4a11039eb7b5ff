#include "app/ProtectionStatusLine.h"

#include "qtsupport/QText.h"

namespace kestrelane {

ProtectionStatusLine protectionStatusLine(const std::optional<std::string>& protectionError,
                                          const SessionEngineState& sessions,
                                          bool waitingForDataFile) {
    if (waitingForDataFile) {
        return {ProtectionLevel::waiting, QStringLiteral("Waiting for the data file\u2026"),
                std::nullopt,
                QStringLiteral("Another Kestrelane program is using it. Your tasks show once it "
                               "is free.")};
    }
    switch (sessions.protection()) {
    case SessionProtection::applying:
        return {ProtectionLevel::waiting, QStringLiteral("Applying protection\u2026"), std::nullopt,
                QStringLiteral("Websites are not blocked until the hosts file holds the block.")};
    case SessionProtection::awaitingOtherProgram:
        return {ProtectionLevel::waiting, QStringLiteral("Waiting for protection\u2026"),
                std::nullopt,
                QStringLiteral("Another Kestrelane program started this session and is writing "
                               "its block to the hosts file. Websites are not blocked until it "
                               "has.")};
    case SessionProtection::notInForce:
        // Also before the model has published the engine's error.
        return {ProtectionLevel::needsAttention, QStringLiteral("Protection needs attention"),
                qtext(protectionError.value_or(
                    sessions.lastError.value_or("The websites of this session are not blocked.")))};
    case SessionProtection::noSession:
    case SessionProtection::inForce:
        break;
    }
    if (protectionError) {
        return {ProtectionLevel::needsAttention, QStringLiteral("Protection needs attention"),
                qtext(*protectionError)};
    }
    if (sessions.protectionStatus == ProtectionStatus::active) {
        return {ProtectionLevel::active, QStringLiteral("Blocking active"), std::nullopt};
    }
    return {ProtectionLevel::ready, QStringLiteral("Ready"), std::nullopt};
}

} // namespace kestrelane
