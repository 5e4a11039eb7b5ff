#pragma once

#include <vector>

class QScrollArea;
class QWidget;

namespace kestrelane {

// The scroll areas whose content holds `widget`, the nearest first (a Week
// column's cards, then the row of columns, then the page); none when it sits
// in none.
std::vector<QScrollArea*> enclosingScrollAreas(const QWidget* widget);

} // namespace kestrelane
