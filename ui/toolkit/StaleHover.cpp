/*
 * Walks `root` and every widget found below it, comparing each with the current pointer position.
 * A widget still marked as under the mouse that is hidden, or whose rectangle no longer holds the
 * pointer, loses the mark, gets a Leave event and is repainted.
 */
#include "ui/toolkit/StaleHover.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

namespace kestrelane {

namespace {

void leaveIfGone(QWidget* widget, const QPoint& pointer) {
    if (!widget->testAttribute(Qt::WA_UnderMouse)) {
        return;
    }
    if (widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(pointer))) {
        return;
    }
    // The attribute is cleared before the Leave is sent, so underMouse() is already false inside
    // the widget's leaveEvent.
    widget->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
    widget->update();
}

} // namespace

void clearStaleHover(QWidget* root) {
    if (!root) {
        return;
    }
    const QPoint pointer = QCursor::pos();
    leaveIfGone(root, pointer);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        leaveIfGone(widget, pointer);
    }
}

} // namespace kestrelane
