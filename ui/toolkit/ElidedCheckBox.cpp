/*
 * Draws a check box label middle-elided to the width the style gives its contents, and keeps the
 * whole text as the accessible name. The whole text becomes the tooltip only while the label is
 * shortened. setFullText() and each resize refresh that tooltip, and paintEvent() draws the
 * shortened text.
 */
#include "ui/toolkit/ElidedCheckBox.h"

#include "ui/toolkit/Label.h"

#include <QStyleOptionButton>

namespace kestrelane {

ElidedCheckBox::ElidedCheckBox(QWidget* parent) : CheckBox(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedCheckBox::setFullText(const QString& text) {
    if (text == fullText_) {
        return;
    }
    fullText_ = text;
    setText(mnemonicSafe(text));
    setAccessibleName(text);
    updateToolTip();
}

int ElidedCheckBox::labelWidth() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // SE_CheckBoxContents leaves out the indicator, so only the text's own room is measured.
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
}

QString ElidedCheckBox::shownText() const {
    return fontMetrics().elidedText(fullText_, Qt::ElideMiddle, labelWidth());
}

QSize ElidedCheckBox::minimumSizeHint() const {
    // The box and a few characters either side of the "…".
    QSize size = QCheckBox::sizeHint();
    const int whole = fontMetrics().horizontalAdvance(fullText_);
    const int least = fontMetrics().averageCharWidth() * 12;
    if (whole > least) {
        // With a sizeHint width of 220, whole 200 and least 84, the width becomes 104: the box
        // plus about twelve average characters.
        size.setWidth(size.width() - whole + least);
    }
    return size;
}

void ElidedCheckBox::paintEvent(QPaintEvent*) {
    paintCheckBox(mnemonicSafe(shownText()));
}

void ElidedCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    updateToolTip();
}

void ElidedCheckBox::updateToolTip() {
    const bool shortened = shownText() != fullText_;
    // Escaped, so a label holding '<' shows as typed in the tooltip.
    const QString tip = shortened ? fullText_.toHtmlEscaped() : QString();
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}

} // namespace kestrelane
