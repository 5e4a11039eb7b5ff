#include "ui/toolkit/Label.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <algorithm>

namespace kestrelane {

Label::Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(textStyleFont(TextStyle::body));
    applyLeadingEdge();
}

Label::Label(const QString& text, TextStyle style, QWidget* parent)
    : Label(text, style, Tone::primary, parent) {}

Label::Label(const QString& text, TextStyle style, Tone tone, QWidget* parent) : Label(parent) {
    setText(text);
    setTextStyle(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
    setTone(tone);
}

void Label::setTextStyle(TextStyle style, QFont::Weight weight) {
    setFont(textStyleFont(style, weight));
}

void Label::setTone(Tone tone) {
    if (tone == tone_) {
        return;
    }
    tone_ = tone;
    applyTone();
}

void Label::setToneTint(double opacity) {
    if (opacity == tint_) {
        return;
    }
    tint_ = opacity;
    applyTone();
}

void Label::setWrapping(bool wrap) {
    setWordWrap(wrap);
    // A wrapping label in a layout would otherwise claim its one-line width.
    setMinimumWidth(wrap ? 1 : 0);
}

void Label::setPrefersOneLine(bool prefers) {
    prefersOneLine_ = prefers;
    updateGeometry();
}

QSize Label::sizeHint() const {
    if (!prefersOneLine_ || !wordWrap()) {
        return QLabel::sizeHint();
    }
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    const QMargins margins = contentsMargins();
    width += margins.left() + margins.right() + 2 * margin() + 1;
    return {width, heightForWidth(width)};
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::FontChange) {
        applyTone();
    }
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::ParentChange) {
        applyLeadingEdge();
    }
}

void Label::applyTone() {
    if (applying_) {
        return;
    }
    applying_ = true;
    // The tone is resolved against the inherited palette, not the label's
    // own, which already carries the last tone.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    const bool small = QFontInfo(font()).pixelSize() < smallTextPixels;
    const QColor color = tint_ > 0 ? toneColorOnTint(tone_, inherited, tint_)
                         : small   ? smallTextColor(tone_, inherited)
                                   : toneColor(tone_, inherited);
    // Setting a palette resolves it again for the label and its children:
    // a label joining a parent of the same palette keeps its own.
    if (palette().color(QPalette::WindowText) != color ||
        palette().color(QPalette::Text) != color) {
        QPalette own = palette();
        own.setColor(QPalette::WindowText, color);
        own.setColor(QPalette::Text, color);
        setPalette(own);
    }
    applying_ = false;
}

void Label::applyLeadingEdge() {
    // A stock label aligns "left" by its text's own direction: in a
    // right-to-left window a left-to-right text would sit at the left edge.
    // Text meant for the leading edge is held there (centred text is left
    // as it is).
    const Qt::Alignment current = alignment();
    const Qt::Alignment horizontal = current & Qt::AlignHorizontal_Mask;
    const bool leading = (leadingAlignment_ != Qt::Alignment() && current == leadingAlignment_) ||
                         horizontal == Qt::AlignLeft;
    if (!leading) {
        return;
    }
    const Qt::Alignment edge = isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    leadingAlignment_ = edge | Qt::AlignAbsolute | (current & Qt::AlignVertical_Mask);
    if (current != leadingAlignment_) {
        setAlignment(leadingAlignment_);
    }
}

QString mnemonicSafe(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

} // namespace kestrelane
