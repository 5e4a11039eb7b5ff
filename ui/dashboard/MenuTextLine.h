#pragma once

#include "ui/toolkit/Tone.h"

#include <QFont>
#include <QWidgetAction>

class QMenu;

namespace kestrelane {

// A line of text in a menu that cannot be chosen: drawn as the menu draws its
// items, in the text colour rather than greyed out as a disabled item would
// be; skipped by the keyboard, never triggered by a click; read by assistive
// technology as static text. The action's own text is the line (with every
// '&' doubled, so none becomes a mnemonic where the menu is shown by others).
class MenuTextLine : public QWidgetAction {
    Q_OBJECT

public:
    explicit MenuTextLine(QMenu* menu);

    // The line as shown; data is shown as written.
    void setLine(const QString& text);
    const QString& line() const { return line_; }

    void setLineFont(const QFont& font);
    void setTone(Tone tone);

    // The widget that draws the line in the menu.
    QWidget* lineWidget() const;

    // Lines longer than this are cut with "…" (the whole line stays the
    // accessible name).
    static constexpr int maximumTextWidth = 360;

private:
    QString line_;
};

} // namespace kestrelane
