/*
 * SymbolImage keeps a symbol name, a size, a tone and an optional colour of its own, and turns
 * them into a pixmap through symbolPixmap whenever one of them changes or the palette, parent or
 * layout direction does. SymbolLabel builds a horizontal row of one SymbolImage and one Label. It
 * sizes the image and the gap from the text's font metrics once, at construction, and hands text,
 * symbol, tone and weight on to the part that holds each.
 */
#include "ui/toolkit/SymbolLabel.h"

#include "ui/toolkit/Label.h"
#include "ui/toolkit/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>

namespace kestrelane {

SymbolImage::SymbolImage(std::string_view symbol, int size, Tone tone, QWidget* parent)
    : QLabel(parent), symbol_(symbol), size_(size), tone_(tone) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    redraw();
}

void SymbolImage::setSymbol(std::string_view symbol) {
    if (symbol == symbol_) {
        return;
    }
    symbol_ = symbol;
    redraw();
}

void SymbolImage::setTone(Tone tone) {
    // A colour of its own wins over the tone, so setting any tone, even the current one, clears
    // that colour and lets the tone show again.
    if (tone == tone_ && !color_.isValid()) {
        return;
    }
    tone_ = tone;
    color_ = QColor();
    redraw();
}

void SymbolImage::setColor(const QColor& color) {
    color_ = color;
    redraw();
}

void SymbolImage::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new parent can bring another inherited palette, and a new layout direction can turn a
    // directional symbol round.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::LayoutDirectionChange) {
        redraw();
    }
}

void SymbolImage::redraw() {
    // A default-constructed QColor is invalid, which here means the tone, resolved against this
    // widget's palette, decides the colour.
    const QColor color = color_.isValid() ? color_ : toneColor(tone_, palette());
    // Passing the screen's ratio lets the pixmap have more device pixels while still laying out at
    // size_.
    const qreal ratio = devicePixelRatioF();
    setPixmap(symbolPixmap(symbolForDirection(symbol_, layoutDirection()), size_, color, ratio));
}

SymbolLabel::SymbolLabel(std::string_view symbol, const QString& text, TextStyle style, Tone tone,
                         QWidget* parent)
    : QWidget(parent), text_(new Label(text, style, tone, this)) {
    const QFontMetrics metrics(text_->font());
    // A symbol a little taller than the capitals, as beside text elsewhere.
    image_ = new SymbolImage(symbol, std::max(8, metrics.ascent() * 115 / 100), tone, this);
    // Made inside (moved in by the layout, each would resolve its palette and
    // font again), and then put in the order shown: the symbol first.
    image_->stackUnder(text_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // With a line height of 16, the gap is 16 / 3 = 5; it is never smaller than 4.
    row->setSpacing(std::max(4, metrics.height() / 3));
    row->addWidget(image_, 0, Qt::AlignVCenter);
    // Only the text stretches, so extra width goes to it and the symbol keeps its fixed square.
    row->addWidget(text_, 1);
}

void SymbolLabel::setText(const QString& text) {
    text_->setText(text);
}

QString SymbolLabel::text() const {
    return text_->text();
}

void SymbolLabel::setSymbol(std::string_view symbol) {
    image_->setSymbol(symbol);
}

void SymbolLabel::setTone(Tone tone) {
    text_->setTone(tone);
    // The image's setTone also drops any colour set through image()->setColor.
    image_->setTone(tone);
}

void SymbolLabel::setWeight(QFont::Weight weight) {
    // Only the text's font changes; the symbol keeps the size worked out in the constructor.
    QFont font = text_->font();
    font.setWeight(weight);
    text_->setFont(font);
}

} // namespace kestrelane
