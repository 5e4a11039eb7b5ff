/*
 * Gives a menu a line of text that is not a command. The QWidgetAction keeps the full line, and
 * its default widget, LineWidget, paints it with the menu's own item control. setLine, setLineFont
 * and setTone pass their values on to that widget, which resolves its font against the menu's,
 * shortens and escapes the text for display, and sizes itself again. The constructor installs a
 * factory that gives the action an accessibility interface. That interface finds the menu through
 * the widget's parent and reports the whole line as its name.
 */
#include "ui/dashboard/MenuTextLine.h"

#include "ui/toolkit/ElidedLine.h"
#include "ui/toolkit/Label.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QStylePainter>
#include <algorithm>

namespace kestrelane {

namespace {

// Draws one line the way the menu draws an item that is not highlighted, so it
// lines up with the commands and follows the menu's style and palette.
class LineWidget final : public QWidget {
public:
    // The keyboard never lands on the drawn line itself.
    explicit LineWidget(QMenu* menu) : menu_(menu) { setFocusPolicy(Qt::NoFocus); }

    void setText(const QString& text) {
        text_ = text;
        // The accessible name is the whole text, not the shortened one that is painted.
        setAccessibleName(text);
        refresh();
    }
    void setLineFont(const QFont& font) {
        lineFont_ = font;
        refresh();
    }
    void setTone(Tone tone) {
        tone_ = tone;
        update();
    }

    // Width is the painted text's advance, and height is at least the menu font's, so a smaller
    // line font never makes this row shorter than the menu's commands; the style then adds an
    // item's margins.
    QSize sizeHint() const override {
        const QStyleOptionMenuItem option = styleOption();
        const QFontMetrics metrics(option.font);
        const QSize text(metrics.horizontalAdvance(shownText()),
                         std::max(metrics.height(), menuFontMetrics().height()));
        return style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, menu());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Painted with the same control the menu uses for its items, so it follows the menu's style.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        const QStyleOptionMenuItem option = styleOption();
        painter.drawControl(QStyle::CE_MenuItem, option);
    }

private:
    QMenu* menu() const { return menu_; }
    QFontMetrics menuFontMetrics() const { return menu_ ? menu_->fontMetrics() : fontMetrics(); }

    // Elided in the widget's own font; a title 500 pixels wide is cut to 360 pixels ending in "…".
    QString shownText() const {
        const QFontMetrics metrics(font());
        QString shown = elidedLine(text_, metrics, MenuTextLine::maximumTextWidth, Qt::ElideRight);
        // The menu reads '&' as a mnemonic and a tab as the start of a
        // shortcut column.
        shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
        return mnemonicSafe(shown);
    }

    QStyleOptionMenuItem styleOption() const {
        QStyleOptionMenuItem option;
        // Palette, direction and style state come from the menu; once the menu is gone (the
        // QPointer is null), they come from this widget.
        option.initFrom(menu_ ? static_cast<const QWidget*>(menu_.data()) : this);
        option.rect = rect();
        // Only State_Enabled is set: with no selected bit the item is drawn unhighlighted, and
        // with the enabled bit it is not greyed.
        option.state = QStyle::State_Enabled;
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.checkType = QStyleOptionMenuItem::NotCheckable;
        option.menuHasCheckableItems = false;
        // No room is asked for an icon or a shortcut column.
        option.maxIconWidth = 0;
        option.reservedShortcutWidth = 0;
        option.font = font();
        option.text = shownText();
        // Whichever of these roles the style paints menu text with, it gets the tone's colour.
        const QColor ink = toneColor(tone_, option.palette);
        for (const QPalette::ColorRole role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            option.palette.setColor(role, ink);
        }
        return option;
    }

    void refresh() {
        // Properties the line font leaves unset are taken from the menu's font; updateGeometry is
        // needed because the width depends on the font.
        setFont(lineFont_.resolve(menu_ ? menu_->font() : QFont()));
        updateGeometry();
        update();
    }

    QPointer<QMenu> menu_;
    QString text_;
    QFont lineFont_;
    Tone tone_ = Tone::primary;
};

// The line as assistive technology reads it among the menu's items: static
// text, available (not "dimmed" as a disabled command would be).
class MenuTextLineAccessible final : public QAccessibleInterface {
public:
    explicit MenuTextLineAccessible(MenuTextLine* line) : line_(line) {}

    // Valid only once the widget sits in a menu and the action still exists.
    bool isValid() const override { return line_ && menu(); }
    QObject* object() const override { return line_; }
    QWindow* window() const override { return menu() ? menu()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        // Only the name has text, and it is the whole line.
        return kind == QAccessible::Name && line_ ? line_->line() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QMenu* shown = menu();
        if (!shown || !line_) {
            return {};
        }
        // actionGeometry is in the menu's coordinates; it is mapped to screen coordinates here.
        const QRect area = shown->actionGeometry(line_);
        return QRect(shown->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    // No disabled flag is set, even though the action is disabled, so the line is not read as
    // dimmed. It counts as invisible unless both it and its menu are shown.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        QMenu* shown = menu();
        if (!line_ || !line_->isVisible() || !shown || !shown->isVisible()) {
            state.invisible = true;
        }
        return state;
    }

private:
    QMenu* menu() const {
        if (!line_) {
            return nullptr;
        }
        QWidget* widget = line_->lineWidget();
        // The menu is the widget's parent, so this is null until a menu has taken the widget in.
        return widget ? qobject_cast<QMenu*>(widget->parentWidget()) : nullptr;
    }

    QPointer<MenuTextLine> line_;
};

// The class is matched by name before the cast; returning nullptr leaves other classes to other
// factories.
QAccessibleInterface* accessibleLine(const QString& className, QObject* object) {
    if (className == QLatin1String(MenuTextLine::staticMetaObject.className())) {
        if (auto* line = qobject_cast<MenuTextLine*>(object)) {
            return new MenuTextLineAccessible(line);
        }
    }
    return nullptr;
}

} // namespace

MenuTextLine::MenuTextLine(QMenu* menu) : QWidgetAction(menu) {
    // The factory is installed on every construction.
    QAccessible::installFactory(accessibleLine);
    setDefaultWidget(new LineWidget(menu));
    // Not a command: the menu skips it with the keys and ignores clicks on it.
    // The line draws itself as text all the same.
    setEnabled(false);
    // NoRole, so no platform menu moves the line elsewhere for a role guessed from its text.
    setMenuRole(QAction::NoRole);
}

void MenuTextLine::setLine(const QString& text) {
    // An unchanged line returns before the action or the widget is touched.
    if (text == line_) {
        return;
    }
    line_ = text;
    // The action's text has tabs made spaces and '&' escaped; the widget gets the raw text and
    // escapes its own shortened copy.
    QString actionText = text;
    actionText.replace(QLatin1Char('\t'), QLatin1Char(' '));
    setText(mnemonicSafe(actionText));
    static_cast<LineWidget*>(defaultWidget())->setText(text);
}

void MenuTextLine::setLineFont(const QFont& font) {
    setFont(font);
    static_cast<LineWidget*>(defaultWidget())->setLineFont(font);
}

void MenuTextLine::setTone(Tone tone) {
    static_cast<LineWidget*>(defaultWidget())->setTone(tone);
}

QWidget* MenuTextLine::lineWidget() const {
    return defaultWidget();
}

} // namespace kestrelane
