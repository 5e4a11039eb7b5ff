/*
 * Makes a date-time field a single Tab stop, and has Left and Right step between its sections in
 * reading order.
 */
#include "ui/toolkit/DateTimePicker.h"

#include <QKeyEvent>

namespace kestrelane {

DateTimePicker::DateTimePicker(QWidget* parent) : QDateTimeEdit(parent) {}

bool DateTimePicker::focusNextPrevChild(bool next) {
    // Past the field, not through its sections.
    return QWidget::focusNextPrevChild(next);
}

void DateTimePicker::keyPressEvent(QKeyEvent* event) {
    const bool left = event->key() == Qt::Key_Left;
    if ((!left && event->key() != Qt::Key_Right) ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    // Left and right follow the reading direction.
    const int step = (left == (layoutDirection() == Qt::LeftToRight)) ? -1 : 1;
    const int section = currentSectionIndex() + step;
    if (section >= 0 && section < sectionCount()) {
        setCurrentSectionIndex(section);
        setSelectedSection(currentSection());
    }
    // At the first or last section the key is still accepted, so it does not reach the base class
    // or the parent.
    event->accept();
}

} // namespace kestrelane
