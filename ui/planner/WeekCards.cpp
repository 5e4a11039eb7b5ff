/*
 * Makes each card of a column's list enabled, selectable and draggable. A dragged card is packed
 * as its task's id by taskDragData, declared as plain text and offered for a move or a copy.
 */
#include "ui/planner/WeekCards.h"

#include "ui/toolkit/DragText.h"

#include <QMimeData>

namespace kestrelane {

Qt::ItemFlags WeekCards::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList WeekCards::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* WeekCards::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !indexes.front().isValid()) {
        return nullptr;
    }
    // Only the first index is carried, so a drag takes a single card even when several rows are
    // selected.
    return taskDragData(rowAt(indexes.front().row()).task.id);
}

Qt::DropActions WeekCards::supportedDragActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

} // namespace kestrelane
