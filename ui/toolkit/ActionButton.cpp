#include "ActionButton.h"

#include "FocusRing.h"
#include "TextStyle.h"
#include "Tone.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace kestrelane {

namespace {

constexpr double prominentRadius = 8;

} // namespace

ActionButton::ActionButton(const QString& text, ButtonRole role, QWidget* parent)
    : QPushButton(text, parent), role_(role) {
    setAutoDefault(false);
    setDefault(false);
    if (role_ == ButtonRole::prominent) {
        setCursor(Qt::PointingHandCursor);
        FocusRing::drawsOwnRing(this);
    }
    applyRole();
}

void ActionButton::setLarge(bool large) {
    if (large == large_) {
        return;
    }
    large_ = large;
    setFont(large_ ? textStyleFont(TextStyle::body, QFont::DemiBold)
                   : textStyleFont(TextStyle::body));
    updateGeometry();
}

QSize ActionButton::sizeHint() const {
    if (role_ != ButtonRole::prominent) {
        // A little more room around the text than the style's bare minimum.
        QSize size = QPushButton::sizeHint();
        size.setWidth(size.width() + 12);
        size.setHeight(std::max(size.height(), fontMetrics().height() + (large_ ? 18 : 10)));
        return size;
    }
    const QFontMetrics metrics(font());
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 7;
    const int height = metrics.height() + (large_ ? 18 : 10);
    return {metrics.horizontalAdvance(text()) + iconWidth + (large_ ? 36 : 24), height};
}

QSize ActionButton::minimumSizeHint() const {
    return role_ == ButtonRole::prominent ? sizeHint() : QPushButton::minimumSizeHint();
}

void ActionButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyRole();
    }
}

void ActionButton::applyRole() {
    if (applying_ || role_ != ButtonRole::destructive) {
        return;
    }
    applying_ = true;
    // Resolved against the inherited palette, which follows the appearance.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QPalette own = palette();
    own.setColor(QPalette::Active, QPalette::ButtonText, toneColor(Tone::red, inherited));
    own.setColor(QPalette::Inactive, QPalette::ButtonText, toneColor(Tone::red, inherited));
    setPalette(own);
    applying_ = false;
}

void ActionButton::paintEvent(QPaintEvent* event) {
    if (role_ != ButtonRole::prominent) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    QColor fill = accentFill(colors);
    if (!isEnabled()) {
        fill = withOpacity(fill, 0.4);
    } else if (isDown()) {
        fill = fill.darker(118);
    } else if (underMouse()) {
        fill = fill.lighter(108);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), prominentRadius,
                        prominentRadius);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(colors.color(QPalette::HighlightedText), 0.8), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), prominentRadius - 2,
                                prominentRadius - 2);
    }

    const QColor ink = colors.color(QPalette::HighlightedText);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const QSize iconSz = icon().isNull() ? QSize() : iconSize();
    const int gap = icon().isNull() ? 0 : 7;
    const int total = iconSz.width() + gap + textWidth;
    int x = (width() - total) / 2;
    if (!icon().isNull()) {
        const QRect iconRect(x, (height() - iconSz.height()) / 2, iconSz.width(), iconSz.height());
        // The icon is drawn in its selected state: the highlighted-text ink.
        icon().paint(&painter, iconRect, Qt::AlignCenter, QIcon::Selected);
        x += iconSz.width() + gap;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::TextShowMnemonic,
                     text());
}

} // namespace kestrelane
