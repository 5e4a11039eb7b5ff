#include "ProtectionStatusLine.h"

#include "PageText.h"

namespace kestrelane {

ProtectionStatusLine protectionStatusLine(const std::optional<std::string>& protectionError,
                                          ProtectionStatus status) {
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
