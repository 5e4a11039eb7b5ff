#include "ClampedLabel.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrelane {

namespace {

QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

bool hasLineBreaks(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator;
    });
}

// The text's width on one line, unrounded: the layout wraps at the exact
// width, so a text a fraction wider than the line does not fit it.
qreal oneLineAdvance(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Whether the text is one line at `width`. Measuring, laying out and painting
// all decide by this, so a label is never given fewer lines than it paints.
bool fitsOneLine(bool hasBreaks, qreal advance, int width) {
    return !hasBreaks && advance <= width;
}

} // namespace

// At most `maximumLines` lines of a text: the first `whole` lines of the
// layout are shown as laid out; when the text needs more, the last line shown
// is `elided`, standing for the rest of the text.
//
// The lines form a block as wide as the longest of them, which sits at the
// label's leading edge; inside it each line keeps to the side its text starts
// from. So a right-to-left date in a left-to-right row starts next to what
// precedes it, not at the far edge of the row. A label set to follow its
// text's direction puts the block at the side its own text starts from
// instead: a right-to-left title right-aligned in a left-to-right row.
struct ClampedLabel::Lines {
    Lines(const QString& text, const QFont& textFont, int lineWidth, int maximumLines)
        : source(text), font(textFont), width(lineWidth),
          layout(withLineSeparators(text), textFont), rightToLeft(text.isRightToLeft()) {
        const QFontMetrics metrics(textFont);
        const QString& prepared = layout.text();
        const bool oneLine =
            fitsOneLine(hasLineBreaks(text), oneLineAdvance(prepared, textFont), lineWidth);
        QTextOption option;
        option.setWrapMode(oneLine ? QTextOption::NoWrap
                                   : QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // Placed here, line by line, once the block's width is known.
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        layout.setTextOption(option);
        layout.beginLayout();
        while (whole < maximumLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(lineWidth);
            const int end = line.textStart() + line.textLength();
            if (whole + 1 == maximumLines && end < prepared.size()) {
                QString rest = prepared.mid(line.textStart());
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                elided = metrics.elidedText(rest, Qt::ElideRight, lineWidth);
                elidedWidth = metrics.horizontalAdvance(elided);
                blockWidth = std::max(blockWidth, elidedWidth);
                break;
            }
            blockWidth = std::max(blockWidth, line.naturalTextWidth());
            ++whole;
        }
        layout.endLayout();
        blockWidth = std::min<qreal>(blockWidth, lineWidth);
        qreal y = 0;
        for (int i = 0; i < whole; ++i) {
            QTextLine line = layout.lineAt(i);
            line.setPosition(QPointF(rightToLeft ? blockWidth - line.naturalTextWidth() : 0, y));
            y += metrics.lineSpacing();
        }
        elidedY = y;
    }

    int count() const { return std::max(1, whole + (elided.isNull() ? 0 : 1)); }

    // Where the block starts in the label: at the leading edge of a label
    // laid out in `leading`, or, without one, at the side its text starts
    // from.
    qreal blockLeft(std::optional<Qt::LayoutDirection> leading) const {
        const bool right = leading ? *leading == Qt::RightToLeft : rightToLeft;
        return right ? std::max<qreal>(0, width - blockWidth) : 0;
    }
    // Where the elided line starts inside the block.
    qreal elidedLeft() const { return rightToLeft ? blockWidth - elidedWidth : 0; }

    QString source;
    QFont font;
    int width;
    QTextLayout layout;
    bool rightToLeft;
    int whole = 0;
    QString elided;
    qreal elidedY = 0;
    qreal elidedWidth = 0;
    qreal blockWidth = 0;
};

ClampedLabel::ClampedLabel(const QString& text, TextStyle style, int maximumLines, QWidget* parent)
    : Label(text, style, parent), maximumLines_(std::max(1, maximumLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ClampedLabel::~ClampedLabel() = default;

void ClampedLabel::setFollowsTextDirection(bool follows) {
    if (follows != followsTextDirection_) {
        followsTextDirection_ = follows;
        update();
    }
}

int ClampedLabel::lineCount(const QString& text, const QFont& font, int width, int maximumLines) {
    // Most titles fit one line: measuring is cheaper than laying out.
    if (fitsOneLine(hasLineBreaks(text), oneLineAdvance(text, font), width)) {
        return 1;
    }
    return laidOutLineCount(text, font, width, maximumLines);
}

int ClampedLabel::laidOutLineCount(const QString& text, const QFont& font, int width,
                                   int maximumLines) {
    return Lines(text, font, width, std::max(1, maximumLines)).count();
}

const ClampedLabel::Measured& ClampedLabel::measured() const {
    if (measured_.text != text() || measured_.font != font() || !measured_.valid) {
        measured_ = Measured{};
        measured_.text = text();
        measured_.font = font();
        measured_.valid = true;
        measured_.hasBreaks = hasLineBreaks(text());
        measured_.advance = oneLineAdvance(withLineSeparators(text()), font());
    }
    return measured_;
}

int ClampedLabel::heightForWidth(int width) const {
    const Measured& known = measured();
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int lines = 1;
    if (!fitsOneLine(known.hasBreaks, known.advance, inner)) {
        // Layouts ask for a few widths in turn: each is laid out once.
        const auto found = std::find_if(known.lines.begin(), known.lines.end(),
                                        [&](const auto& entry) { return entry.first == inner; });
        if (found != known.lines.end()) {
            lines = found->second;
        } else {
            lines = Lines(text(), font(), inner, maximumLines_).count();
            measured_.lines[measured_.nextSlot] = {inner, lines};
            measured_.nextSlot = (measured_.nextSlot + 1) % measured_.lines.size();
        }
    }
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width =
        static_cast<int>(std::ceil(measured().advance)) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * 3 + margins.left() + margins.right(),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void ClampedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = palette().color(foregroundRole());
    // A line through (or under) translucent text would darken every glyph
    // it crosses: the text is drawn opaque on a layer, which is then laid
    // on the label at the ink's opacity.
    const bool layered =
        ink.alpha() < 255 && (font().strikeOut() || font().underline() || font().overline());
    if (!layered) {
        drawText(painter, ink);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter onLayer(&layer);
        QColor opaque = ink;
        opaque.setAlpha(255);
        drawText(onLayer, opaque);
    }
    painter.setOpacity(ink.alphaF());
    painter.drawImage(QPoint(), layer);
}

void ClampedLabel::drawText(QPainter& painter, const QColor& ink) const {
    painter.setFont(font());
    painter.setPen(ink);
    const QRect area = contentsRect();
    const Lines& lines = linesAt(area.width());
    const QPointF origin(area.left() + lines.blockLeft(followsTextDirection_
                                                           ? std::nullopt
                                                           : std::optional(layoutDirection())),
                         area.top());
    for (int i = 0; i < lines.whole; ++i) {
        lines.layout.lineAt(i).draw(&painter, origin);
    }
    if (!lines.elided.isNull()) {
        painter.setLayoutDirection(lines.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(QPointF(origin.x() + lines.elidedLeft(),
                                 origin.y() + lines.elidedY + fontMetrics().ascent()),
                         lines.elided);
    }
}

const ClampedLabel::Lines& ClampedLabel::linesAt(int width) const {
    if (!painted_ || painted_->source != text() || painted_->font != font() ||
        painted_->width != width) {
        painted_ = std::make_unique<Lines>(text(), font(), width, maximumLines_);
    }
    return *painted_;
}

int ClampedLabel::paintedLines() const {
    return linesAt(contentsRect().width()).count();
}

} // namespace kestrelane
