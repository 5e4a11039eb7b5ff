#include "app/DevicesPageModel.h"

#include "app/AppModel.h"
#include "app/DevicesPage.h"
#include "sync/PairingViewModel.h"

namespace kestrelane {

DevicesPageModel::DevicesPageModel(AppModel& model, QObject* parent)
    : PageModel(model,
                {PublishedValue::pairingState, PublishedValue::pairedDevices,
                 PublishedValue::pairedDeviceProtection, PublishedValue::blockingSessions,
                 PublishedValue::now},
                parent) {}

DevicesPage DevicesPageModel::page() const {
    return devicesPage(model().pairedDevicesPresentation());
}

} // namespace kestrelane
