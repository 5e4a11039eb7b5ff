/*
 * Implements a button that opens a menu it builds only when first needed, and draws itself. A left
 * press or a Space, Return, Enter or Down key calls openMenu, which goes through ensureMenu to
 * build the menu once with makeMenu_ and then pops it up under the button. The only shared state
 * is menu_. paintEvent reads isMenuOpen to choose its fill. The accessible interface uses
 * isMenuOpen and existingMenu to report the button as expanded and to list the open menu as its
 * only child.
 */
#include "MoveButton.h"

#include "toolkit/FocusRing.h"
#include "toolkit/Symbols.h"
#include "toolkit/TextStyle.h"
#include "toolkit/Tone.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kestrelane {

namespace {

// sizeHint reserves padding + text + gap + chevron + padding. paintEvent puts the text after the
// left padding and the chevron before the right padding. gap only widens the hint, giving space
// between the text and the chevron.
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;
constexpr int gap = 4;

// Reports the button as a menu button with a popup that is expandable. It counts as expanded, and
// has one child, only while the menu is visible.
class MoveButtonAccessible final : public QAccessibleWidget {
public:
    explicit MoveButtonAccessible(MoveButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return button()->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = button()->isMenuOpen();
        return state;
    }

    // A disabled button reports no actions, and doAction does nothing for it.
    QStringList actionNames() const override {
        if (!widget()->isEnabled()) {
            return {};
        }
        return {showMenuAction(), pressAction()};
    }
    // Both actions open the menu. openMenu returns at once if the menu is already visible, so
    // repeating an action does not reopen it.
    void doAction(const QString& name) override {
        if (widget()->isEnabled() && (name == showMenuAction() || name == pressAction())) {
            button()->openMenu();
        }
    }

    int childCount() const override { return button()->isMenuOpen() ? 1 : 0; }
    // child and indexOfChild follow the same rule as childCount: index 0 is the menu while it is
    // open, and there is nothing otherwise.
    QAccessibleInterface* child(int index) const override {
        return index == 0 && button()->isMenuOpen()
                   ? QAccessible::queryAccessibleInterface(button()->existingMenu())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && button()->isMenuOpen() && child->object() == button()->existingMenu() ? 0
                                                                                              : -1;
    }

private:
    // The static_cast holds because the factory below builds this interface only for objects that
    // qobject_cast to MoveButton.
    MoveButton* button() const { return static_cast<MoveButton*>(widget()); }
};

// Returns null for any other object, so Qt goes on to its other factories or to its defaults.
QAccessibleInterface* accessibleMoveButton(const QString&, QObject* object) {
    if (auto* button = qobject_cast<MoveButton*>(object)) {
        return new MoveButtonAccessible(button);
    }
    return nullptr;
}

} // namespace

MoveButton::MoveButton(std::function<QMenu*(QWidget*)> makeMenu, QWidget* parent)
    : QToolButton(parent), makeMenu_(std::move(makeMenu)) {
    QAccessible::installFactory(accessibleMoveButton);
    setText(QStringLiteral("Move"));
    setFont(textStyleFont(TextStyle::caption));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setCursor(Qt::PointingHandCursor);
    // With TabFocus the button takes focus only from the keyboard, so a click that opens the menu
    // does not move focus onto it.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawsOwnRing(this);
}

QMenu* MoveButton::ensureMenu() {
    if (!menu_) {
        // Owned by the button: assistive technology finds the open menu
        // under it.
        menu_ = makeMenu_(this);
        // Repaints when the menu hides, so the fill drops back from its open shade.
        connect(menu_, &QMenu::aboutToHide, this, [this] { update(); });
        // An entry chosen through assistive technology is triggered without
        // the menu closing by itself.
        connect(menu_, &QMenu::triggered, menu_, &QMenu::hide);
    }
    return menu_;
}

bool MoveButton::isMenuOpen() const {
    return menu_ && menu_->isVisible();
}

void MoveButton::openMenu() {
    QMenu* menu = ensureMenu();
    if (menu->isVisible()) {
        return;
    }
    // In right-to-left layouts the menu is anchored at the bottom-right corner and shifted left by
    // its width minus 1. Example: a right edge at global x 300 and a menu 120 wide gives x 181, so
    // the menu spans 181 to 300.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    QPoint at = mapToGlobal(rightToLeft ? rect().bottomRight() : rect().bottomLeft());
    if (rightToLeft) {
        at.rx() -= menu->sizeHint().width() - 1;
    }
    menu->popup(at);
    // Repaints so the fill shows the open shade at once.
    update();
}

QSize MoveButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {horizontalPadding + metrics.horizontalAdvance(text()) + gap + chevron() +
                horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

int MoveButton::chevron() const {
    // Example: an ascent of 12 gives 10. An ascent of 9 would give 7, so it is held at 8.
    return std::max(8, QFontMetrics(font()).ascent() - 2);
}

void MoveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    // Open takes precedence over hover, and hover over rest: 0.16, 0.11 or 0.07 of the text
    // colour.
    const double fill = isMenuOpen() ? 0.16 : underMouse() ? 0.11 : 0.07;
    QPainterPath shape;
    // The half-pixel inset keeps the antialiased outline inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(shape, withOpacity(ink, fill));
    if (hasFocus()) {
        painter.setPen(QPen(toneColor(Tone::accent, palette()), 1.5));
        painter.drawPath(shape);
    }
    painter.setPen(ink);
    painter.setFont(font());
    const QRect textArea = rect().adjusted(horizontalPadding, 0, 0, 0);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, text());
    const int size = chevron();
    // A square at the right edge, inside the padding, centred vertically.
    const QRect arrow(width() - horizontalPadding - size, (height() - size) / 2, size, size);
    painter.drawPixmap(
        arrow, symbolPixmap("chevron.down", size, withOpacity(ink, 0.7), devicePixelRatioF()));
}

void MoveButton::mousePressEvent(QMouseEvent* event) {
    // Opens on press rather than on release. The event is accepted and not passed on, so
    // QToolButton never takes a left press.
    if (event->button() == Qt::LeftButton) {
        openMenu();
        event->accept();
        return;
    }
    QToolButton::mousePressEvent(event);
}

// Releases are accepted and never reach QToolButton.
void MoveButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void MoveButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        openMenu();
        event->accept();
        return;
    default:
        QToolButton::keyPressEvent(event);
    }
}

// QAbstractButton acts on a Space release. The press already opened the menu, so the release is
// swallowed.
void MoveButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QToolButton::keyReleaseEvent(event);
}

} // namespace kestrelane
