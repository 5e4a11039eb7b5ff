#include "DomainEditorModel.h"

#include "AppModel.h"
#include "DomainEditorPage.h"

namespace kestrelane {

DomainEditorModel::DomainEditorModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model_, &AppModel::changed, this, &DomainEditorModel::changed);
}

DomainEditorPage DomainEditorModel::page(bool locked) const {
    return domainEditorPage(model_.selectedGroup(), model_.domainInput(), locked);
}

std::optional<DomainRow> DomainEditorModel::row(const Uuid& ruleID) const {
    for (const DomainRule& stored : model_.selectedGroup().rules) {
        if (stored.id == ruleID) {
            return domainRow(stored);
        }
    }
    return std::nullopt;
}

} // namespace kestrelane
