/*
 * Supplies the measuring and drawing shared by every row delegate, around the content that a
 * subclass draws. The spacing gap above each row except the first is added to the size hint and
 * removed from the rectangle before paintRow() receives it. paint() asks the RowListView that is
 * drawing the row for its focus, hover and press state, and for any other widget it draws a plain
 * State.
 */
#include "ui/toolkit/RowDelegate.h"

#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/Tone.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrelane {

RowDelegate::RowDelegate(int spacing, QObject* parent)
    : QStyledItemDelegate(parent), spacing_(spacing) {}

// With no controls by default, every control rectangle is empty.
QRect RowDelegate::controlRect(const QStyleOptionViewItem&, const QModelIndex&, int) const {
    return {};
}

QRect RowDelegate::contentRect(const QRect& item, const QModelIndex& index) const {
    // With spacing 6, row 0 keeps its whole rectangle, and row 3 at y = 100 has content starting
    // at y = 106.
    return item.adjusted(0, index.row() > 0 ? spacing_ : 0, 0, 0);
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The viewport's width is used when there is a view, so rows span the visible list.
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {width, rowHeight(index, width) + (index.row() > 0 ? spacing_ : 0)};
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    const auto* view = qobject_cast<const RowListView*>(option.widget);
    QStyleOptionViewItem row(option);
    row.rect = contentRect(option.rect, index);
    // Saving and restoring the painter keeps paintRow()'s pen, brush and clip changes from
    // carrying over to the next row.
    painter->save();
    paintRow(*painter, row, index, view ? view->rowState(index) : State{});
    painter->restore();
}

void RowDelegate::drawFocusRing(QPainter& painter, const QRectF& rect, double radius,
                                const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(toneColor(Tone::accent, palette), 2));
    painter.setBrush(Qt::NoBrush);
    QPainterPath ring;
    ring.addRoundedRect(rect, radius, radius);
    painter.drawPath(ring);
    painter.restore();
}

} // namespace kestrelane
