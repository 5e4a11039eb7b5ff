/*
 * Implements a push button whose palette takes its Button colour from the accent tone and its
 * ButtonText colour from HighlightedText, both resolved against the inherited palette. The colours
 * are recomputed on every palette or parent change.
 */
#include "ProminentButton.h"

#include "toolkit/Tone.h"

#include <QApplication>
#include <QEvent>

namespace kestrelane {

ProminentButton::ProminentButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    applyColors();
}

void ProminentButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyColors();
    }
}

void ProminentButton::applyColors() {
    // setPalette sends a PaletteChange back into changeEvent. This flag ends that recursion.
    if (applying_) {
        return;
    }
    applying_ = true;
    // Resolved against the inherited palette: the button's own already
    // carries the last colours.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QPalette own = palette();
    own.setColor(QPalette::Button, toneColor(Tone::accent, inherited));
    own.setColor(QPalette::ButtonText, inherited.color(QPalette::HighlightedText));
    setPalette(own);
    applying_ = false;
}

} // namespace kestrelane
