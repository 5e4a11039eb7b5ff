#pragma once

#include "core/support/Instant.h"

#include <optional>
#include <string>

namespace kestrelane {

// Whether one phone protects one session. Never stored or coded.
class DeviceProtectionStatus {
public:
    enum class Kind {
        protectedUntil,        // the phone applied the current revision, until `until()`
        failed,                // the phone reported a failure, with `code()` if it gave one
        notPaired,             // no such device is known
        waitingForIPhone,      // the phone has not acknowledged the current revision
        authorizationRequired, // the phone reported the same-named result
        profileMissing,
        entitlementMissing,
        expired, // the session has ended or its end time has passed
    };

    static DeviceProtectionStatus protectedUntil(Instant until) {
        return DeviceProtectionStatus(Kind::protectedUntil, until, std::nullopt);
    }
    static DeviceProtectionStatus failed(std::optional<std::string> code) {
        return DeviceProtectionStatus(Kind::failed, Instant(), std::move(code));
    }
    static DeviceProtectionStatus notPaired() { return DeviceProtectionStatus(Kind::notPaired); }
    static DeviceProtectionStatus waitingForIPhone() {
        return DeviceProtectionStatus(Kind::waitingForIPhone);
    }
    static DeviceProtectionStatus authorizationRequired() {
        return DeviceProtectionStatus(Kind::authorizationRequired);
    }
    static DeviceProtectionStatus profileMissing() {
        return DeviceProtectionStatus(Kind::profileMissing);
    }
    static DeviceProtectionStatus entitlementMissing() {
        return DeviceProtectionStatus(Kind::entitlementMissing);
    }
    static DeviceProtectionStatus expired() { return DeviceProtectionStatus(Kind::expired); }

    Kind kind() const { return kind_; }
    // The end of protection, for protectedUntil.
    std::optional<Instant> until() const {
        return kind_ == Kind::protectedUntil ? std::optional<Instant>(until_) : std::nullopt;
    }
    // The phone's error code, for failed (absent when it gave none).
    const std::optional<std::string>& code() const { return code_; }

    // Same case and same payload.
    bool operator==(const DeviceProtectionStatus&) const = default;

private:
    explicit DeviceProtectionStatus(Kind kind, Instant until = Instant(),
                                    std::optional<std::string> code = std::nullopt)
        : kind_(kind), until_(until), code_(std::move(code)) {}

    Kind kind_;
    Instant until_;                   // set only for protectedUntil
    std::optional<std::string> code_; // set only for failed
};

} // namespace kestrelane
