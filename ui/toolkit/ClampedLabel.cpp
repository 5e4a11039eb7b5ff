#include "ClampedLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace kestrelane {

namespace {

QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

bool fitsOneLine(const QString& text, const QFontMetrics& metrics, int width) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator) {
            return false;
        }
    }
    return metrics.horizontalAdvance(text) <= width;
}

// At most `maximumLines` lines of a text: the first `whole` lines of the
// layout are shown as laid out; when the text needs more, the last line shown
// is `elided`, standing for the rest of the text.
struct ClampedLines {
    ClampedLines(const QString& text, const QFont& font, int width, int maximumLines)
        : layout(withLineSeparators(text), font) {
        const QFontMetrics metrics(font);
        const QString& prepared = layout.text();
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        while (whole < maximumLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            if (whole + 1 == maximumLines && end < prepared.size()) {
                QString rest = prepared.mid(line.textStart());
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                elided = metrics.elidedText(rest, Qt::ElideRight, width);
                elidedY = y;
                break;
            }
            line.setPosition(QPointF(0, y));
            y += metrics.lineSpacing();
            ++whole;
        }
        layout.endLayout();
    }

    int count() const { return std::max(1, whole + (elided.isNull() ? 0 : 1)); }

    QTextLayout layout;
    int whole = 0;
    QString elided;
    qreal elidedY = 0;
};

} // namespace

ClampedLabel::ClampedLabel(const QString& text, TextStyle style, int maximumLines, QWidget* parent)
    : Label(text, style, parent), maximumLines_(std::max(1, maximumLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ClampedLabel::lineCount(const QString& text, const QFont& font, int width, int maximumLines) {
    // Most titles fit one line: measuring is cheaper than laying out.
    if (fitsOneLine(text, QFontMetrics(font), width)) {
        return 1;
    }
    return ClampedLines(text, font, width, std::max(1, maximumLines)).count();
}

int ClampedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int lines =
        lineCount(text(), font(), width - margins.left() - margins.right(), maximumLines_);
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(withLineSeparators(text())) + margins.left() +
                      margins.right();
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * 3 + margins.left() + margins.right(),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void ClampedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const ClampedLines lines(text(), font(), area.width(), maximumLines_);
    for (int i = 0; i < lines.whole; ++i) {
        lines.layout.lineAt(i).draw(&painter, area.topLeft());
    }
    if (!lines.elided.isNull()) {
        const int advance = fontMetrics().horizontalAdvance(lines.elided);
        const int x =
            layoutDirection() == Qt::RightToLeft ? area.right() + 1 - advance : area.left();
        painter.drawText(QPointF(x, area.top() + lines.elidedY + fontMetrics().ascent()),
                         lines.elided);
    }
}

} // namespace kestrelane
