#pragma once

#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QLabel>
#include <QWidget>
#include <string>
#include <string_view>

namespace kestrelane {

class Label;

// A symbol drawn at a fixed size in a tone; redrawn when the palette changes.
// One that points along the line turns round in a right-to-left window
// (symbolForDirection). Decorative: the text beside it carries the meaning.
class SymbolImage : public QLabel {
    Q_OBJECT

public:
    SymbolImage(std::string_view symbol, int size, Tone tone, QWidget* parent = nullptr);

    void setSymbol(std::string_view symbol);
    void setTone(Tone tone);
    // A colour of its own instead of a tone.
    void setColor(const QColor& color);
    const std::string& symbol() const { return symbol_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void redraw();

    std::string symbol_;
    int size_;
    Tone tone_;
    QColor color_;
};

// A label with a symbol before its text ("Start Blocking" with "lock.fill"),
// both in the same text style and tone. The symbol is sized to the text.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(std::string_view symbol, const QString& text, TextStyle style,
                Tone tone = Tone::primary, QWidget* parent = nullptr);

    // Sets the text (plain) and the font weight of both parts.
    void setText(const QString& text);
    void setSymbol(std::string_view symbol);
    void setTone(Tone tone);
    void setWeight(QFont::Weight weight);
    QString text() const;
    Label* textLabel() const { return text_; }
    SymbolImage* image() const { return image_; }

private:
    SymbolImage* image_;
    Label* text_;
};

} // namespace kestrelane
