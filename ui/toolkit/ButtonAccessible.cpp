/*
 * Wraps a button for assistive technology as a QAccessibleWidget with the Button role: it names
 * the button by its accessible name, lets a caller's function add states, and turns the press
 * action into a click.
 */
#include "ui/toolkit/ButtonAccessible.h"

#include <QAbstractButton>

namespace kestrelane {

ButtonAccessible::ButtonAccessible(QAbstractButton* button, States states)
    : QAccessibleWidget(button, QAccessible::Button), states_(std::move(states)) {}

QString ButtonAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name) {
        return widget()->accessibleName();
    }
    return QAccessibleWidget::text(kind);
}

QAccessible::State ButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The states function may be empty, and then the widget's own states stand unchanged.
    if (states_) {
        states_(state);
    }
    return state;
}

QStringList ButtonAccessible::actionNames() const {
    // A disabled button lists no actions, and doAction below ignores any that are asked for.
    if (!widget()->isEnabled()) {
        return {};
    }
    // Beside the press, the widget's own: the focus, which a screen reader
    // moves.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void ButtonAccessible::doAction(const QString& name) {
    if (!widget()->isEnabled()) {
        return;
    }
    if (name == pressAction()) {
        static_cast<QAbstractButton*>(widget())->click();
        return;
    }
    QAccessibleWidget::doAction(name);
}

} // namespace kestrelane
