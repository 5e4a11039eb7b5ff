#include "app/DevicesPageModel.h"

#include "app/AppModel.h"
#include "app/DevicesPage.h"
#include "sync/PairingViewModel.h"

namespace kestrelane {

DevicesPageModel::DevicesPageModel(AppModel& model, QObject* parent)
    : PageModel(model, PublishedValues{}, parent) {}

DevicesPage DevicesPageModel::page() const {
    // Without pairing the presentation names no phone, no session and no time.
    const PairingViewModel::Inputs inputs{.pairingAvailable = false};
    return devicesPage(PairingViewModel::make(inputs, ShortTimeFormatter(model().calendar())));
}

} // namespace kestrelane
