/*
 * Models the domain editor page. It caches the selected group's rows together with the group, the
 * running session and the protection they were built from. Pages built while those stay equal
 * share the same rows vector, so a key typed in the domain field changes only the input.
 */
#include "app/DomainEditorModel.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"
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
    const SessionEngineState& sessions = model().published().blockingSessions();
    DomainGroup group = model().derived().selectedGroup();
    const SessionProtection protection = sessions.protection();
    // Rows are rebuilt when the group, the active session or the protection differs from what the
    // cached rows were built from.
    if (!rows_ || rows_->group != group || rows_->session != sessions.activeSession ||
        rows_->protection != protection) {
        auto rows = std::make_shared<const std::vector<DomainRow>>(domainRows(group, sessions));
        rows_ = Rows{std::move(group), sessions.activeSession, protection, std::move(rows)};
    }
    return domainEditorPage(rows_->group, model().published().domainInput(), locked, sessions,
                            rows_->rows);
}

bool DomainEditorModel::addEnabled(bool locked) const {
    // Reads only the typed input and the lock, so it never builds the rows.
    return canAddDomain(locked, qtext(model().published().domainInput()));
}

} // namespace kestrelane
