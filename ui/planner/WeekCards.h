#pragma once

#include "app/WeekPage.h"
#include "core/model/FocusTask.h"
#include "ui/toolkit/KeyedRows.h"

#include <QString>

namespace kestrelane {

// What a card on the Week page shows: a copy of its task (which its actions
// pass on), its texts, and the lines the title takes on the card (where
// `estimated`, a guess that the card corrects once it draws them).
struct WeekCard {
    FocusTask task;
    WeekCardText text;
    int lines = 1;
    bool estimated = false;

    const Uuid& key() const { return task.id; }
    const QString& name() const { return text.title; }
    bool operator==(const WeekCard&) const = default;
};

// The cards of one column of the Week page, in order. A card is dragged as
// its task's id in plain text.
class WeekCards final : public KeyedListModel<WeekCard> {
public:
    using KeyedListModel::KeyedListModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
};

} // namespace kestrelane
