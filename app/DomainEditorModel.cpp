#include "app/DomainEditorModel.h"

#include "app/AppModel.h"
#include "app/DomainEditorPage.h"

namespace kestrelane {

DomainEditorModel::DomainEditorModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

PublishedValues DomainEditorModel::shown() const {
    // The selected group is found among the engine's groups.
    return {PublishedValue::selectedGroupID, PublishedValue::blockingSessions,
            PublishedValue::domainInput};
}

DomainEditorPage DomainEditorModel::page(bool locked) const {
    return domainEditorPage(model().selectedGroup(), model().domainInput(), locked,
                            model().blockingSessions());
}

std::optional<DomainRow> DomainEditorModel::row(const Uuid& ruleID) const {
    for (const DomainRule& stored : model().selectedGroup().rules) {
        if (stored.id == ruleID) {
            return domainRow(stored);
        }
    }
    return std::nullopt;
}

} // namespace kestrelane
