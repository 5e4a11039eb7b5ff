/*
 * Stores the chosen role as a dynamic property on the widget, and lets an accessibility factory
 * turn that property into a QAccessibleWidget with that role.
 */
#include "ui/toolkit/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace kestrelane {

namespace {

const char* const roleProperty = "kestrelaneAccessibleRole";

QAccessibleInterface* accessibleWithRole(const QString&, QObject* object) {
    const QVariant role = object ? object->property(roleProperty) : QVariant();
    auto* widget = qobject_cast<QWidget*>(object);
    // Returning null leaves objects without the property, and any non-widget, to Qt's other
    // factories.
    if (!role.isValid() || widget == nullptr) {
        return nullptr;
    }
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    QAccessible::installFactory(accessibleWithRole);
    widget->setProperty(roleProperty, static_cast<int>(role));
}

} // namespace kestrelane
