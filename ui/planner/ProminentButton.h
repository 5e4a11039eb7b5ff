#pragma once

#include <QPushButton>

namespace kestrelane {

// A bordered prominent button: the label in the highlighted-text colour on
// the accent colour. Follows palette changes (light and dark appearance).
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    bool applying_ = false;
};

} // namespace kestrelane
