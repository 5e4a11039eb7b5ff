#pragma once

#include <QPushButton>
#include <utility>

namespace kestrelane {

// What a push button does, which decides how it looks: the standard button,
// a destructive one (red text) or the prominent one of a card (white text on
// the accent colour, corners a fifth of its height). One role looks alike on
// every page and at both sizes: a large control is only taller and wider,
// its label of the same font and weight.
enum class ButtonRole { standard, destructive, prominent };

// A push button in one of the roles. Its text is fixed UI wording; a caller
// passing data escapes '&' with mnemonicSafe(). It never becomes a dialog's
// default button, so Return in a nearby field presses nothing.
class ActionButton : public QPushButton {
    Q_OBJECT

public:
    ActionButton(const QString& text, ButtonRole role = ButtonRole::standard,
                 QWidget* parent = nullptr);

    ButtonRole role() const { return role_; }
    void setLarge(bool large);
    bool isLarge() const { return large_; }
    // The radius of a prominent button's corners at its present height.
    double cornerRadius() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyRole();
    // The darkest and the lightest colour of a standard button's face in
    // `palette` as the style draws it.
    std::pair<QColor, QColor> faceExtremes(const QPalette& palette) const;

    ButtonRole role_;
    bool large_ = false;
    bool applying_ = false;
};

} // namespace kestrelane
