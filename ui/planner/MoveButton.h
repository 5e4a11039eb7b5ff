#pragma once

#include <QToolButton>
#include <functional>

class QMenu;

namespace kestrelane {

// The "Move" pull-down of a card: its title and a chevron on a faint rounded
// fill, drawn here rather than by the style so that it reads as part of the
// card. A click, Space, Return or Down opens its menu below it; the menu is
// shown with popup(), never in an event loop of its own, so the page keeps
// running (and may go) while it is open. Its menu is made when first wanted
// (most cards are never moved this way), by `makeMenu` with the button as
// its owner. For assistive technology it is a menu button whose press (or
// show-menu) action opens the menu, and whose open menu is its child.
class MoveButton final : public QToolButton {
    Q_OBJECT

public:
    explicit MoveButton(std::function<QMenu*(QWidget*)> makeMenu, QWidget* parent = nullptr);

    // The menu, made now if it was not yet.
    QMenu* ensureMenu();
    QMenu* existingMenu() const { return menu_; }
    bool isMenuOpen() const;
    // Opens the menu below the button; returns at once, the menu open.
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int chevron() const;

    std::function<QMenu*(QWidget*)> makeMenu_;
    QMenu* menu_ = nullptr;
};

} // namespace kestrelane
