/*
 * Lets Return and Enter click a focused button. A filter object, owned by the button, sees its key
 * presses before the button does.
 */
#include "PressOnReturn.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace kestrelane {

namespace {

class ReturnPresses final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier and still counts; any other modifier lets the key
        // through untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!key->isAutoRepeat() && button->isEnabled()) {
            button->click();
        }
        // Auto-repeats and presses on a disabled button are consumed too, so holding the key
        // clicks only once.
        return true;
    }
};

} // namespace

void pressOnReturn(QAbstractButton* button) {
    button->installEventFilter(new ReturnPresses(button));
}

} // namespace kestrelane
