#pragma once

#include "app/AppModel.h"
#include "app/DevicesPage.h"
#include "app/HeartbeatAndRecovery.h"
#include "core/model/PersistedState.h"
#include "sync/PairedDevice.h"
#include "sync/PairingViewModel.h"
#include "tests/ui/UiTesting.h"

#include <memory>

namespace kestrelane::testing {

// A view fixture whose model has recovered over the initial state file (or
// over `state`), as the main window's first heartbeat leaves it.
struct RecoveredFixture : ViewFixture {
    explicit RecoveredFixture(const PersistedState& state = PersistedState::initial()) {
        writeState(state);
        model = compose();
        await(model->heartbeat().recover());
    }

    std::unique_ptr<AppModel> model;
};

// A paired iPhone last seen at `lastSeenAt`.
inline PairedDevice phone(std::string id, std::string name, Instant lastSeenAt) {
    return PairedDevice{.id = std::move(id),
                        .name = std::move(name),
                        .platform = FocusDevicePlatform::iOS,
                        .lastSeenAt = lastSeenAt};
}

// The devices page of a pairing layer that has paired `devices`, seen at
// `now`: the app gives none (it builds no pairing layer), so a view's phone
// cards are drawn from this.
inline DevicesPage pageWithPhones(std::vector<PairedDevice> devices, Instant now) {
    return devicesPage(PairingViewModel::make(
        {.pairingState = PairingState::paired, .devices = std::move(devices), .now = now},
        ShortTimeFormatter("en_US", "UTC")));
}

} // namespace kestrelane::testing
