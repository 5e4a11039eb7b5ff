#pragma once

#include <QCheckBox>

class QPainter;

namespace kestrelane {

// Draws a check box's box in `indicator` as CheckBox does (the box of a
// switch drawn in a list's row too).
void drawCheckIndicator(QPainter& painter, const QRect& indicator, const QPalette& colors,
                        Qt::CheckState state, bool down, bool enabled);

// A check box ("Remind me", a domain's switch) whose box is drawn here and
// its label by the style. The box's border is a mark held to 3:1 against
// the surfaces it stands on, in every theme (a style's own hairline, drawn
// a shade off the window colour, all but vanishes on a dark window); its
// check mark is in the text colour, on the field colour.
class CheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit CheckBox(QWidget* parent = nullptr);
    explicit CheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the box and, beside it, `label` as the style draws a check
    // box's label.
    void paintCheckBox(const QString& label);
};

} // namespace kestrelane
