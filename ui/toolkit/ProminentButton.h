#pragma once

#include <QPushButton>
#include <string_view>

namespace kestrelane {

// A push button in the bordered-prominent style: the accent colour filled
// into a rounded rectangle, the text (and the symbol before it) in the
// highlighted-text colour. Faded while disabled; a ring shows keyboard focus.
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);
    // The same with a symbol before the text.
    ProminentButton(std::string_view symbol, const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string symbol_;
};

// The large control size: a taller button with more room beside its text.
void setLargeControlSize(QPushButton* button);

} // namespace kestrelane
