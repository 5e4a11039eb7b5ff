#include "app/DomainEditorModel.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/DomainEditorPage.h"
#include "app/PublishedState.h"
#include "qtsupport/QText.h"

namespace kestrelane {

DomainEditorModel::DomainEditorModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

PublishedValues DomainEditorModel::shown() const {
    // The selected group is found among the engine's groups.
    return {PublishedValue::selectedGroupID, PublishedValue::blockingSessions,
            PublishedValue::domainInput};
}

DomainEditorPage DomainEditorModel::page(bool locked) const {
    return domainEditorPage(model().derived().selectedGroup(), model().published().domainInput(),
                            locked, model().published().blockingSessions());
}

bool DomainEditorModel::addEnabled(bool locked) const {
    return canAddDomain(locked, qtext(model().published().domainInput()));
}

std::optional<DomainRow> DomainEditorModel::row(const Uuid& ruleID) const {
    const DomainGroup group = model().derived().selectedGroup();
    for (const DomainRule& stored : group.rules) {
        if (stored.id == ruleID) {
            return domainRow(stored, runningBlock(group, model().published().blockingSessions()));
        }
    }
    return std::nullopt;
}

} // namespace kestrelane
