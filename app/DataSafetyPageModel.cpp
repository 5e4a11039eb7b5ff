/*
 * Feeds the data-safety page from the model: it follows only the published backup status, and
 * page() rebuilds the whole page from that status at each call.
 */
#include "app/DataSafetyPageModel.h"

#include "app/AppModel.h"
#include "app/DataSafetyPage.h"
#include "app/PublishedState.h"

namespace kestrelane {

DataSafetyPageModel::DataSafetyPageModel(AppModel& model, QObject* parent)
    : PageModel(model, {PublishedValue::backupStatus}, parent) {}

DataSafetyPage DataSafetyPageModel::page() const {
    return dataSafetyPage(model().published().backupStatus());
}

} // namespace kestrelane
