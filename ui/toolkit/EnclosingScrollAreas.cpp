/*
 * Walks up the parent chain from the widget and collects each QScrollArea whose content widget
 * holds it, so the nearest comes first.
 */
#include "ui/toolkit/EnclosingScrollAreas.h"

#include <QScrollArea>

namespace kestrelane {

std::vector<QScrollArea*> enclosingScrollAreas(const QWidget* widget) {
    std::vector<QScrollArea*> areas;
    for (QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        // A widget inside an area but outside its content widget, such as its scroll bars, does
        // not count that area.
        if (area && area->widget() && area->widget()->isAncestorOf(widget)) {
            areas.push_back(area);
        }
    }
    return areas;
}

} // namespace kestrelane
