#include "ui/toolkit/FocusHandOver.h"

#include <QApplication>
#include <QWidget>

namespace kestrelane {

bool handOverFocus(const QWidget* leaving, QWidget* successor) {
    const QWidget* focused = QApplication::focusWidget();
    if (!leaving || !successor || !focused ||
        (focused != leaving && !leaving->isAncestorOf(focused))) {
        return false;
    }
    if (successor == leaving || !successor->isVisible() || !successor->isEnabled()) {
        return false;
    }
    // The reason keeps the ring as it was: shown after keys, not after a
    // click.
    successor->setFocus(Qt::OtherFocusReason);
    return successor->hasFocus();
}

} // namespace kestrelane
