/*
 * Keeps a field's placeholder colour in the secondary tone. The filter object is parented to the
 * field, so it lives exactly as long as the field. It watches the field's palette and parent
 * changes and, on each, works the colour out again from the parent's palette.
 */
#include "ui/toolkit/PlaceholderTone.h"

#include "ui/toolkit/Tone.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kestrelane {

PlaceholderTone::PlaceholderTone(QWidget* field) : QObject(field), field_(field) {
    field_->installEventFilter(this);
    update();
}

void PlaceholderTone::apply(QWidget* field) {
    new PlaceholderTone(field);
}

bool PlaceholderTone::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)) {
        update();
    }
    // The event always goes on, so the field still handles its own palette change.
    return false;
}

void PlaceholderTone::update() {
    // The field's own setPalette() below sends a PaletteChange back here, and this flag ends that
    // loop.
    if (updating_) {
        return;
    }
    updating_ = true;
    // From the inherited palette, which follows the appearance.
    const QWidget* parent = field_->parentWidget();
    const QColor color =
        toneColor(Tone::secondary, parent ? parent->palette() : QApplication::palette());
    if (field_->palette().color(QPalette::PlaceholderText) != color) {
        QPalette own = field_->palette();
        own.setColor(QPalette::PlaceholderText, color);
        field_->setPalette(own);
    }
    updating_ = false;
}

} // namespace kestrelane
