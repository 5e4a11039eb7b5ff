/*
 * Builds the devices page's presentation from one snapshot of pairing inputs. It lists each iOS
 * device with a last-seen text, a staleness flag and its own status text. While doing so, it picks
 * the most urgent protection status among those phones. The headline and detail then come from the
 * first case that holds: pairing unavailable, authorization missing, no apps chosen, waiting for
 * iCloud, offline, no phones, no status to report, or otherwise the chosen status.
 */
#include "sync/PairingViewModel.h"

#include "core/support/CheckedMath.h"

#include <cmath>

namespace kestrelane {

namespace {

// In seconds; a phone last seen this long ago or longer is flagged as stale.
constexpr double staleAge = 300;

// Sorts the age into bands: under 60 seconds is "just now", under 3600 seconds is whole minutes
// rounded down, and anything longer is whole hours; for example, 150 gives "Seen 2m ago" and 7300
// gives "Seen 2h ago".
std::string lastSeenText(double age) {
    if (age < 60) {
        return "Seen just now";
    }
    if (age < 3600) {
        return "Seen " + std::to_string(static_cast<int>(age / 60)) + "m ago";
    }
    // A last-seen time absurdly far back (a malformed peer record) has no
    // count of hours worth writing.
    const auto hours = truncatedInt64(age / 3600);
    if (!hours) {
        return "Seen long ago";
    }
    return "Seen " + std::to_string(*hours) + "h ago";
}

// The same text serves both as a phone's row status and as the headline for the chosen status; no
// status at all and an expired status both read "Ready".
std::string statusText(const std::optional<DeviceProtectionStatus>& status,
                       const ShortTimeFormatter& timeFormatter) {
    if (!status) {
        return "Ready";
    }
    using Kind = DeviceProtectionStatus::Kind;
    switch (status->kind()) {
    case Kind::protectedUntil: {
        // An end time beyond the calendar's range cannot be written as a time
        // of day; a dash stands for it.
        const auto time = timeFormatter.format(*status->until());
        return "Protected until " + time.value_or("\u2014");
    }
    case Kind::failed:
        return "Protection needs attention";
    case Kind::notPaired:
        return "Not paired";
    case Kind::waitingForIPhone:
        return "Waiting for iPhone";
    case Kind::authorizationRequired:
        return "Authorization required";
    case Kind::profileMissing:
        return "Choose apps to protect";
    case Kind::entitlementMissing:
        return "Protection unavailable";
    case Kind::expired:
        return "Ready";
    }
    // Reached only for a kind value outside the listed cases.
    return "Ready";
}

// A failed status quotes the phone's code when it gave one, for example "iPhone reported: E12";
// without a code it gives a retry hint.
std::string statusDetail(const DeviceProtectionStatus& status) {
    using Kind = DeviceProtectionStatus::Kind;
    switch (status.kind()) {
    case Kind::protectedUntil:
        return "The iPhone confirmed that the selected apps are protected.";
    case Kind::failed:
        if (status.code()) {
            return "iPhone reported: " + *status.code();
        }
        return "Open Wrenmoor on iPhone and retry.";
    case Kind::notPaired:
        return "Open Wrenmoor on your iPhone using the same iCloud account.";
    case Kind::waitingForIPhone:
        return "The session is active on Mac and awaiting iPhone confirmation.";
    case Kind::authorizationRequired:
        return "Open Wrenmoor on iPhone and allow Screen Time again.";
    case Kind::profileMissing:
        return "Open Wrenmoor on iPhone and choose apps to protect.";
    case Kind::entitlementMissing:
        return "This build is missing Apple Family Controls approval.";
    case Kind::expired:
        return "The previous focus session has ended.";
    }
    return {};
}

// Lower is more urgent.
int statusPriority(const DeviceProtectionStatus& status) {
    using Kind = DeviceProtectionStatus::Kind;
    // Every problem the phone reports ranks 0, so a failure and a missing profile tie, and the
    // phone listed first supplies the headline.
    switch (status.kind()) {
    case Kind::failed:
    case Kind::authorizationRequired:
    case Kind::profileMissing:
    case Kind::entitlementMissing:
        return 0;
    case Kind::waitingForIPhone:
        return 1;
    case Kind::notPaired:
        return 2;
    case Kind::protectedUntil:
        return 3;
    case Kind::expired:
        return 4;
    }
    return 4;
}

// Looks the phone up by exact id; a phone with no entry has no status, shows "Ready" on its row,
// and is never chosen.
std::optional<DeviceProtectionStatus> statusOf(const PairingViewModel::Inputs& inputs,
                                               const std::string& deviceID) {
    const auto entry = inputs.protectionStatuses.find(deviceID);
    if (entry == inputs.protectionStatuses.end()) {
        return std::nullopt;
    }
    return entry->second;
}

} // namespace

PairingViewModel PairingViewModel::make(const Inputs& inputs,
                                        const ShortTimeFormatter& timeFormatter) {
    PairingViewModel model;

    // These pointers point into inputs.devices and are used only while make runs.
    std::vector<const PairedDevice*> phones;
    for (const auto& device : inputs.devices) {
        if (device.platform == FocusDevicePlatform::iOS) {
            phones.push_back(&device);
        }
    }

    std::optional<DeviceProtectionStatus> chosen;
    for (const PairedDevice* phone : phones) {
        // A last-seen time in the future counts as now; NaN as well.
        const double difference = inputs.now.secondsSince(phone->lastSeenAt);
        const double age = difference > 0 ? difference : 0;
        const auto status = statusOf(inputs, phone->id);
        // isStale uses the clamped age, so a last-seen time in the future, or NaN, is never stale.
        model.devices.push_back(PairingDevicePresentation{
            .id = phone->id,
            .name = phone->name,
            .lastSeenText = lastSeenText(age),
            .isStale = age >= staleAge,
            .statusText = statusText(status, timeFormatter),
        });
        // The most urgent status; the first phone wins among equals.
        if (status && (!chosen || statusPriority(*status) < statusPriority(*chosen))) {
            chosen = status;
        }
    }

    model.pairingAvailable = inputs.pairingAvailable;
    // The rows are built before this check, so the phones are still listed when pairing is
    // unavailable; returning here also leaves out the mode message.
    if (!inputs.pairingAvailable) {
        model.headline = "No phone pairing in this version";
        model.detail = "This version of Wrenmoor cannot pair a phone. Website blocking on this "
                       "computer works without one.";
        return model;
    }

    // Any mode other than strict gets the flexible message.
    if (inputs.sessionMode) {
        model.modeMessage = *inputs.sessionMode == SyncedSessionMode::strict
                                ? "Strict: apps stay blocked until the session ends."
                                : "Flexible: you can deliberately open an app from its shield.";
    }

    // Steps on the phone come before connection state, and connection state comes before the
    // phones' own statuses; for example, with authorization missing and a phone protected, the
    // headline is still "Authorization required".
    if (!inputs.authorizationGranted) {
        model.headline = "Authorization required";
        model.detail = "Allow Screen Time on this iPhone to protect selected apps.";
    } else if (!inputs.profileSelected) {
        model.headline = "Choose apps to protect";
        model.detail = "Your app choices stay private on this iPhone.";
    } else if (inputs.pairingState == PairingState::waitingForICloud) {
        model.headline = "Waiting for iCloud";
        model.detail = "Sign in to the same iCloud account on both devices.";
    } else if (inputs.pairingState == PairingState::offline) {
        model.headline = "Offline\u2014will apply when connected";
        model.detail = "Wrenmoor will retry without changing the Mac session.";
    } else if (phones.empty()) {
        model.headline = "Not paired";
        model.detail = "Open Wrenmoor on your iPhone using the same iCloud account.";
    } else if (!chosen) {
        model.headline = "Paired";
        model.standing = Standing::paired;
        model.detail = "This iPhone is ready for your next focus session.";
    } else {
        // When expired is the most urgent status, this gives the headline "Ready" with standing
        // other and the ended-session detail.
        model.headline = statusText(chosen, timeFormatter);
        // Only a protected phone sets phoneProtected; any other chosen status leaves the standing
        // as other.
        if (chosen->kind() == DeviceProtectionStatus::Kind::protectedUntil) {
            model.standing = Standing::phoneProtected;
        }
        model.detail = statusDetail(*chosen);
    }
    return model;
}

} // namespace kestrelane
