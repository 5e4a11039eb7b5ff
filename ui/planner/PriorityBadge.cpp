/*
 * Implements a Label that shows a priority as text on a rounded capsule. The constructor and
 * setPriority both set the text, the spoken name and the tone from the same TaskPriority.
 * paintEvent fills the capsule using color() and then lets Label draw the text on top of it.
 */
#include "ui/planner/PriorityBadge.h"

#include "app/PriorityText.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace kestrelane {

namespace {

// The return after the switch covers values outside the four listed ones.
Tone toneOf(TaskPriority priority) {
    switch (priority) {
    case TaskPriority::critical:
        return Tone::red;
    case TaskPriority::high:
        return Tone::orange;
    case TaskPriority::normal:
        return Tone::blue;
    case TaskPriority::low:
        return Tone::secondary;
    }
    return Tone::secondary;
}

} // namespace

PriorityBadge::PriorityBadge(TaskPriority priority, QWidget* parent)
    : Label(parent), priority_(priority) {
    setTextStyle(TextStyle::caption2, QFont::Bold);
    // The margins equal the padding that sizeHint adds, so Label places its text inside the
    // capsule.
    setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(qtext(priorityTitle(priority_)));
    setAccessibleName(qtext(prioritySpokenName(priority_)));
    // Passes on the same opacity the capsule is filled with.
    setToneTint(fillOpacity);
    setTone(toneOf(priority_));
}

void PriorityBadge::setPriority(TaskPriority priority) {
    // Returns early for an unchanged priority, which skips resetting the texts and the repaint.
    if (priority == priority_) {
        return;
    }
    priority_ = priority;
    setText(qtext(priorityTitle(priority_)));
    setAccessibleName(qtext(prioritySpokenName(priority_)));
    setTone(toneOf(priority_));
    update();
}

QSize PriorityBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

QColor PriorityBadge::color() const {
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    return toneColor(tone(), inherited);
}

void PriorityBadge::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = rect();
        QPainterPath capsule;
        // A radius of half the height rounds the ends fully. Example: a height of 20 gives radius
        // 10.
        capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.fillPath(capsule, withOpacity(color(), fillOpacity));
    }
    Label::paintEvent(event);
}

} // namespace kestrelane
