/*
 * Shared fixtures for the sync tests: fixed UUIDs, a helper for wall-clock times on a single day,
 * and builders for intents, devices and acknowledgements. The builders fill in defaults so that
 * each test names only the fields it checks. Every intent built here carries profileP as its
 * profile.
 */
#pragma once

#include "core/support/Instant.h"
#include "core/support/Uuid.h"
#include "sync/EnforcementAcknowledgement.h"
#include "sync/PairedDevice.h"
#include "sync/SyncedSessionIntent.h"

#include <string>

namespace kestrelane::testing {

// Fixed identifiers and times that keep the sync tests readable.
inline const Uuid sessionA = *Uuid::parse("5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D");
// Dereferencing each parse result assumes the literal is a well-formed UUID.
inline const Uuid sessionB = *Uuid::parse("0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9");
inline const Uuid profileP = *Uuid::parse("7D41C2E8-0000-4000-8000-000000000001");

// 2026-03-02 at the given UTC wall-clock time.
inline Instant at(int hour, int minute, double second = 0) {
    // Instants count seconds since 2001, so at(9, 1) is 794102400 + 32400 + 60 = 794134860.
    constexpr double midnight = 794102400; // 2026-03-02T00:00:00Z since 2001
    return Instant(midnight + hour * 3600.0 + minute * 60.0 + second);
}

inline SyncedSessionIntent makeIntent(Uuid session, SyncedSessionMode mode, Instant startedAt,
                                      Instant endsAt, std::int64_t revision,
                                      SyncedSessionState state, std::string source = "mac") {
    // schemaVersion is not set here, so it keeps the default that the record declares. The tests
    // expect it to be written as 1.
    return SyncedSessionIntent{
        .sessionID = session,
        .profileID = profileP,
        .mode = mode,
        .startedAt = startedAt,
        .endsAt = endsAt,
        .revision = revision,
        .state = state,
        .sourceDeviceID = std::move(source),
    };
}

inline PairedDevice makeDevice(std::string id, FocusDevicePlatform platform, Instant lastSeenAt,
                               std::string name = "Phone") {
    return PairedDevice{.id = std::move(id),
                        .name = std::move(name),
                        .platform = platform,
                        .lastSeenAt = lastSeenAt};
}

// The result defaults to applied and the error code to none, so the written JSON has no errorCode
// key.
inline EnforcementAcknowledgement
makeAcknowledgement(Uuid session, std::string device, std::int64_t revision, Instant appliedAt,
                    EnforcementResult result = EnforcementResult::applied,
                    std::optional<std::string> code = {}) {
    return EnforcementAcknowledgement{
        .sessionID = session,
        .deviceID = std::move(device),
        .appliedRevision = revision,
        .appliedAt = appliedAt,
        .result = result,
        .errorCode = std::move(code),
    };
}

} // namespace kestrelane::testing
