#include "app/ProtectionStatusLine.h"

#include "app/PageText.h"

namespace kestrelane {

ProtectionStatusLine protectionStatusLine(const std::optional<std::string>& protectionError,
                                          ProtectionStatus status, bool waitingForDataFile) {
    if (waitingForDataFile) {
        return {ProtectionLevel::waiting, QStringLiteral("Waiting for the data file\u2026"),
                std::nullopt,
                QStringLiteral("Another Kestrelane program is using it. Your tasks show once it "
                               "is free.")};
    }
    if (protectionError) {
        return {ProtectionLevel::needsAttention, QStringLiteral("Protection needs attention"),
                pageText(*protectionError)};
    }
    if (status == ProtectionStatus::active) {
        return {ProtectionLevel::active, QStringLiteral("Blocking active"), std::nullopt};
    }
    return {ProtectionLevel::ready, QStringLiteral("Ready"), std::nullopt};
}

} // namespace kestrelane
