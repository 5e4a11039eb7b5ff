#pragma once

#include "core/support/Instant.h"
#include "sync/DeviceProtectionStatus.h"
#include "sync/PairedDevice.h"
#include "sync/PairingState.h"
#include "sync/ShortTimeFormatter.h"
#include "sync/SyncedSessionIntent.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

// One phone's row on the devices page.
struct PairingDevicePresentation {
    std::string id{};
    std::string name{};
    std::string lastSeenText{}; // "Seen just now", "Seen 5m ago", "Seen 3h ago"
    bool isStale = false;       // last seen 300 seconds ago or more
    std::string statusText{};

    bool operator==(const PairingDevicePresentation&) const = default;
};

// What the devices page shows for the state of the cross-device layer. A
// plain value, computed whole from its inputs.
struct PairingViewModel {
    struct Inputs {
        PairingState pairingState = PairingState::waitingForICloud;
        std::vector<PairedDevice> devices{};                                // in the order to show
        std::map<std::string, DeviceProtectionStatus> protectionStatuses{}; // by device id
        bool profileSelected = true;      // the apps to protect were chosen on the phone
        bool authorizationGranted = true; // the phone's screen-time authorization
        std::optional<SyncedSessionMode> sessionMode{}; // absent without a current session
        Instant now{};
        // False where the program pairs no phone (it builds no sync layer):
        // the presentation then says so, and offers no steps to pair one.
        bool pairingAvailable = true;
    };

    // What the headline reports, for the symbol beside it: a phone that
    // confirmed its protection, phones paired with nothing to report, or
    // anything else (no phone, a step to take, no pairing at all).
    enum class Standing { phoneProtected, paired, other };

    std::string headline{};
    Standing standing = Standing::other;
    std::string detail{};
    std::optional<std::string> modeMessage{};
    std::vector<PairingDevicePresentation> devices{}; // one per phone, in input order
    bool pairingAvailable = true;                     // false: the page offers no pairing steps

    // Phones are the devices of platform iOS; Macs are neither listed nor
    // counted. Where pairing is not available, that is the headline and the
    // detail whatever else holds, and there is no mode message (it speaks of
    // the phone's shield). The end time of a protected phone is written by `timeFormatter`.
    static PairingViewModel make(const Inputs& inputs, const ShortTimeFormatter& timeFormatter);

    bool operator==(const PairingViewModel&) const = default;
};

} // namespace kestrelane
