#pragma once

#include <QAccessible>

class QWidget;

namespace kestrelane {

// Gives a plain container `role` for assistive technology (a list of rows
// made of widgets, each row a list item), named by its accessible name; its
// children stay its children. Set before assistive technology first asks.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace kestrelane
