#include "ui/toolkit/ReturnPress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace kestrelane {

namespace {

bool isReturn(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

} // namespace

ReturnPress::ReturnPress(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

ReturnPress::~ReturnPress() {
    qApp->removeEventFilter(this);
}

bool ReturnPress::presses(const QAbstractButton& button) {
    // A switch is no button to press; a segment, checkable too, is chosen.
    return !qobject_cast<const QCheckBox*>(&button) && !qobject_cast<const QRadioButton*>(&button);
}

bool ReturnPress::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!isReturn(*key)) {
        return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (type == QEvent::KeyPress) {
        if (!button || !button->hasFocus() || !button->isEnabled() || !presses(*button)) {
            return false;
        }
        held_ = button;
    } else if (!button || button != held_) {
        return false;
    } else if (!key->isAutoRepeat()) {
        held_.clear();
    }
    // Whatever Space does to this button: the same press and release, so
    // that every kind of button (its own key handling included) acts alike.
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(button, &space);
    return true;
}

} // namespace kestrelane
