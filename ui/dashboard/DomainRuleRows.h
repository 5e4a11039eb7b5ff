#pragma once

#include "app/DomainEditorPage.h"
#include "ui/toolkit/KeyedRows.h"

namespace kestrelane {

// A domain row is known by its key.
struct DomainRowKey {
    const Uuid& operator()(const DomainRow& row) const { return row.key; }
};

// The rows of the domain editor's list, in the model's order: each is named
// by its rule on one line, and described by the note beside it.
class DomainRuleRows final : public KeyedListModel<DomainRow, DomainRowKey> {
public:
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const DomainRow& row = rowAt(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.text;
        case Qt::AccessibleDescriptionRole:
            return row.note;
        default:
            return KeyedListModel::data(index, role);
        }
    }
};

} // namespace kestrelane
