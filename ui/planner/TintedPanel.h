#pragma once

#include <QFrame>

namespace kestrelane {

// A faint panel: the primary colour at a low opacity filled into a rounded
// rectangle, with no outline (the quick-add row, the queue's rows).
class TintedPanel : public QFrame {
    Q_OBJECT

public:
    TintedPanel(double cornerRadius, double fillOpacity, QWidget* parent = nullptr);

    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
    double fillOpacity_;
};

} // namespace kestrelane
