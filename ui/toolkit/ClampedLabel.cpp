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

bool hasLineBreaks(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator;
    });
}

bool fitsOneLine(const QString& text, const QFontMetrics& metrics, int width) {
    return !hasLineBreaks(text) && metrics.horizontalAdvance(text) <= width;
}

} // namespace

// At most `maximumLines` lines of a text: the first `whole` lines of the
// layout are shown as laid out; when the text needs more, the last line shown
// is `elided`, standing for the rest of the text.
struct ClampedLabel::Lines {
    Lines(const QString& text, const QFont& textFont, int lineWidth, int maximumLines)
        : source(text), font(textFont), width(lineWidth),
          layout(withLineSeparators(text), textFont) {
        const QFontMetrics metrics(textFont);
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
            line.setLineWidth(lineWidth);
            const int end = line.textStart() + line.textLength();
            if (whole + 1 == maximumLines && end < prepared.size()) {
                QString rest = prepared.mid(line.textStart());
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                elided = metrics.elidedText(rest, Qt::ElideRight, lineWidth);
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

    QString source;
    QFont font;
    int width;
    QTextLayout layout;
    int whole = 0;
    QString elided;
    qreal elidedY = 0;
};

ClampedLabel::ClampedLabel(const QString& text, TextStyle style, int maximumLines, QWidget* parent)
    : Label(text, style, parent), maximumLines_(std::max(1, maximumLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ClampedLabel::~ClampedLabel() = default;

int ClampedLabel::lineCount(const QString& text, const QFont& font, int width, int maximumLines) {
    // Most titles fit one line: measuring is cheaper than laying out.
    if (fitsOneLine(text, QFontMetrics(font), width)) {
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
        measured_.oneLine = !hasLineBreaks(text());
        measured_.advance = fontMetrics().horizontalAdvance(withLineSeparators(text()));
    }
    return measured_;
}

int ClampedLabel::heightForWidth(int width) const {
    const Measured& known = measured();
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int lines = 1;
    if (!known.oneLine || known.advance > inner) {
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
    const int width = measured().advance + margins.left() + margins.right();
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
    if (!painted_ || painted_->source != text() || painted_->font != font() ||
        painted_->width != area.width()) {
        painted_ = std::make_unique<Lines>(text(), font(), area.width(), maximumLines_);
    }
    const Lines& lines = *painted_;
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
