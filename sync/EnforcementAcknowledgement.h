#pragma once

#include "core/support/EnumText.h"
#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"
#include "sync/SyncSchema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// What a device did with one revision of an intent.
enum class EnforcementResult {
    applied,
    authorizationRequired,
    profileMissing,
    entitlementMissing,
    failed
};

template <>
struct EnumTexts<EnforcementResult> {
    static constexpr std::array<std::string_view, 5> texts{
        "applied", "authorizationRequired", "profileMissing", "entitlementMissing", "failed"};
};

// A device's report on one session. A device holds at most one per session,
// under the identity id().
struct EnforcementAcknowledgement {
    std::int64_t schemaVersion = focusSyncSchemaVersion;
    Uuid sessionID{};
    std::string deviceID{};
    std::int64_t appliedRevision = 0;
    Instant appliedAt{};
    EnforcementResult result = EnforcementResult::applied;
    std::optional<std::string> errorCode{}; // meaningful with `failed`

    // The session UUID in upper case, ":", the device identifier. Computed,
    // never coded.
    std::string id() const;

    bool operator==(const EnforcementAcknowledgement&) const = default;
};

// The acknowledgement identity of a session and a device.
std::string acknowledgementIdentity(const Uuid& sessionID, std::string_view deviceID);

// The JSON form shared with the phone (see PairedDevice.h for the rules); an
// absent error code is left out, and a null one reads as absent.
void write(json::Writer& writer, const EnforcementAcknowledgement& acknowledgement);
EnforcementAcknowledgement readEnforcementAcknowledgement(const json::Object& object);

} // namespace kestrelane
