#include "ui/toolkit/ActionButton.h"

#include "ui/toolkit/FocusRing.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <array>

namespace kestrelane {

namespace {

// The corners of a prominent button, as a share of its height: the same
// shape whatever its size.
constexpr double cornerShare = 0.2;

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
    // Only taller and wider: the label keeps the weight of every other
    // button's, so that one role looks alike at both sizes.
    large_ = large;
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

double ActionButton::cornerRadius() const {
    return height() * cornerShare;
}

QSize ActionButton::minimumSizeHint() const {
    return role_ == ButtonRole::prominent ? sizeHint() : QPushButton::minimumSizeHint();
}

void ActionButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::StyleChange) {
        applyRole();
    }
}

std::pair<QColor, QColor> ActionButton::faceExtremes(const QPalette& palette) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.palette = palette;
    option.rect = QRect(QPoint(0, 0), size().expandedTo(QSize(48, 28)));
    QImage face(option.rect.size(), QImage::Format_RGB32);
    QColor darkest = palette.color(QPalette::Button);
    QColor lightest = darkest;
    // At rest, under the pointer and pressed: styles shade each apart.
    const std::array<QStyle::State, 3> states{
        QStyle::State_Raised, QStyle::State_Raised | QStyle::State_MouseOver, QStyle::State_Sunken};
    for (const QStyle::State state : states) {
        face.fill(palette.color(QPalette::Window));
        option.state = QStyle::State_Enabled | state;
        QPainter painter(&face);
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        painter.end();
        // Inside the frame, where the text stands.
        const QRect inner = option.rect.adjusted(4, 4, -4, -4);
        for (int y = inner.top(); y <= inner.bottom(); y += 2) {
            for (int x = inner.left(); x <= inner.right(); x += 2) {
                const QColor pixel = face.pixelColor(x, y);
                if (pixel.lightnessF() < darkest.lightnessF()) {
                    darkest = pixel;
                }
                if (pixel.lightnessF() > lightest.lightnessF()) {
                    lightest = pixel;
                }
            }
        }
    }
    return {darkest, lightest};
}

void ActionButton::applyRole() {
    if (applying_ || role_ != ButtonRole::destructive) {
        return;
    }
    applying_ = true;
    // Resolved against the inherited palette, which follows the appearance,
    // and held against the face as the style draws it: a style lightens a
    // dark theme's button colour by a fifth.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    const auto [darkest, lightest] = faceExtremes(inherited);
    const QColor red = toneColorOn(Tone::red, inherited, {darkest, lightest});
    QPalette own = palette();
    own.setColor(QPalette::Active, QPalette::ButtonText, red);
    own.setColor(QPalette::Inactive, QPalette::ButtonText, red);
    setPalette(own);
    applying_ = false;
}

void ActionButton::paintEvent(QPaintEvent* event) {
    if (role_ != ButtonRole::prominent) {
        if (!isRightToLeft()) {
            QPushButton::paintEvent(event);
            return;
        }
        // Styles place the symbol and the text for the button's direction
        // and then ask for the text aligned to the side they chose; a
        // painter in the window's direction would mirror that alignment
        // once more, and the text would go to the far edge, away from its
        // symbol.
        QStylePainter painter(this);
        painter.setLayoutDirection(Qt::LeftToRight);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    QColor fill = accentFill(colors);
    if (!isEnabled()) {
        fill = withOpacity(fill, 0.4);
    } else if (isDown()) {
        fill = accentFillShade(colors, 0.16);
    } else if (underMouse()) {
        fill = accentFillShade(colors, 0.08);
    }
    const double radius = cornerRadius();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(colors.color(QPalette::HighlightedText), 0.8), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), radius - 2,
                                radius - 2);
    }

    const QColor ink = colors.color(QPalette::HighlightedText);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const QSize iconSz = icon().isNull() ? QSize() : iconSize();
    const int gap = icon().isNull() ? 0 : 7;
    const int total = iconSz.width() + gap + textWidth;
    // The symbol before the text, on the leading side (mirrored in a
    // right-to-left window).
    int x = (width() - total) / 2;
    if (!icon().isNull()) {
        const QRect iconRect(x, (height() - iconSz.height()) / 2, iconSz.width(), iconSz.height());
        // The icon is drawn in its selected state: the highlighted-text ink.
        icon().paint(&painter, QStyle::visualRect(layoutDirection(), rect(), iconRect),
                     Qt::AlignCenter, QIcon::Selected);
        x += iconSz.width() + gap;
    }
    painter.setPen(ink);
    painter.setFont(font());
    // In the text's own direction.
    painter.setLayoutDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter.drawText(
        QStyle::visualRect(layoutDirection(), rect(), QRect(x, 0, textWidth + 1, height())),
        Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextShowMnemonic, text());
}

} // namespace kestrelane
