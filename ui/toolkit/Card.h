#pragma once

#include <QFrame>

class QVBoxLayout;

namespace kestrelane {

// The card that groups one topic of a page: the content padded by 22 on every
// side, on a translucent fill in a rounded rectangle of radius 20, outlined
// with a 1-pixel line in the primary colour at opacity 0.07.
//
// A card is only as wide as its content plus 44, and sits at the leading edge
// of a page column; call setExpandsToWidth(true) for a card that spans the
// column. Put the content into layout() (a QVBoxLayout, spacing 0 unless set).
class Card : public QFrame {
    Q_OBJECT

public:
    static constexpr int padding = 22;
    static constexpr double radius = 20;
    static constexpr double outlineOpacity = 0.07;

    explicit Card(QWidget* parent = nullptr);

    // The card's content layout.
    QVBoxLayout* contentLayout() const { return layout_; }
    // Whether the card takes the whole width it is given.
    void setExpandsToWidth(bool expands);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
};

} // namespace kestrelane
