#include "ui/toolkit/RowWidgets.h"

#include "ui/toolkit/ScreenOrder.h"
#include "ui/toolkit/StaleHover.h"

#include <QApplication>
#include <QLayout>

namespace kestrelane {

HeldLayout::HeldLayout(QLayout* layout) : layout_(layout), enabled_(layout->isEnabled()) {
    layout_->setEnabled(false);
}

HeldLayout::~HeldLayout() {
    layout_->setEnabled(enabled_);
    // A layout request is due (the rows' changes asked for one).
    layout_->invalidate();
}

void settleRowOrder(QBoxLayout* layout) {
    QWidget* owner = layout->parentWidget();
    // The parent's other widgets around the list keep their places.
    keepScreenOrder(widgetsInLayoutOrder(owner && owner->layout() ? owner->layout() : layout));
    if (owner) {
        // Once laid out: rows move under a still pointer (after a drop, say).
        QMetaObject::invokeMethod(
            owner, [owner] { clearStaleHover(owner); }, Qt::QueuedConnection);
    }
}

bool holdsFocus(const QWidget* widget) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == widget || widget->isAncestorOf(focused));
}

} // namespace kestrelane
