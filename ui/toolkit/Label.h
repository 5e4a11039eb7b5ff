#pragma once

#include "qtsupport/QText.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QLabel>
#include <QStringList>

namespace kestrelane {

// A label for text that is data or fixed UI wording: always plain text (no
// rich-text detection), in a named text style and tone. The tone follows
// palette changes (light and dark appearance), and keeps a wider margin of
// contrast while the text is small (smallTextColor()). Left-aligned text
// starts at the leading edge of the window's layout, as every other part of
// a page does (a stock label would put English text at the left of a
// right-to-left window, away from its title). setText() of an equal text
// does nothing, so a refresh may set every label's text on each update.
class Label : public QLabel {
    Q_OBJECT

public:
    explicit Label(QWidget* parent = nullptr);
    Label(const QString& text, TextStyle style, QWidget* parent = nullptr);
    Label(const QString& text, TextStyle style, Tone tone, QWidget* parent = nullptr);

    // Sets the font of `style` with `weight` (regular unless given).
    void setTextStyle(TextStyle style, QFont::Weight weight = QFont::Normal);
    void setTone(Tone tone);
    Tone tone() const { return tone_; }
    // Draws the text on a fill of its own tone at `opacity` (a badge's
    // capsule): the tone deepened as far as that fill needs.
    void setToneTint(double opacity);

    // Lets long text wrap onto as many lines as it needs.
    void setWrapping(bool wrap);
    // While wrapping, asks for the width of its longest line unwrapped, so a
    // card that hugs its content is as wide as the text and wraps it only
    // when the column is narrower.
    void setPrefersOneLine(bool prefers);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();
    // Aligns text meant for the leading edge to the layout's leading side.
    void applyLeadingEdge();

    Tone tone_ = Tone::primary;
    double tint_ = 0;
    bool applying_ = false;
    bool prefersOneLine_ = false;
    // The alignment applyLeadingEdge() last set; none yet.
    Qt::Alignment leadingAlignment_;
};

// A text from data as the label of a QAction, QPushButton or QCheckBox:
// every '&' doubled, so that none becomes a mnemonic.
QString mnemonicSafe(const QString& text);

} // namespace kestrelane
