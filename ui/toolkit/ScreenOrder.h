#pragma once

#include <QWidget>
#include <vector>

class QLayout;

namespace kestrelane {

// Assistive technology lists a widget's children in the order they were made
// or last raised, and Tab follows the focus chain, which keeps the order in
// which widgets joined the window. A list whose rows are made later, reused,
// moved in their layout or placed by hand reads in another order than it
// shows. keepScreenOrder() puts `widgets`, children of one parent given in the
// order the screen shows them, in that order among the parent's children, and
// puts every focusable widget inside them in the focus chain in that order,
// right after the last focusable widget before the parent. It changes nothing
// while both orders hold, so it may run after every refresh.
void keepScreenOrder(const std::vector<QWidget*>& widgets);

// The widgets of `layout` and of its nested layouts, in layout order.
std::vector<QWidget*> widgetsInLayoutOrder(const QLayout* layout);

} // namespace kestrelane
