#include "tests/ui/UiTesting.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/ClampedText.h"
#include "ui/toolkit/ElidedLine.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <string>
#include <utility>

namespace kestrelane {
namespace {

TEST(ClampedLabel, TakesAtMostItsLinesAndKeepsTheWholeText) {
    const QFont font = textStyleFont(TextStyle::subheadline, QFont::DemiBold);
    const int width = 160;
    const QString long_ = QStringLiteral("Prepare the quarterly planning review with every team "
                                         "lead and collect their numbers before Friday");
    struct Case {
        QString text;
        int lines;
    };
    const Case cases[] = {
        {QString(), 1},
        {QStringLiteral("Write report"), 1},
        {QStringLiteral("Write\nreport"), 2},
        {QStringLiteral("One\ntwo\nthree"), 2},
        {long_, 2},
        {QString(200, QLatin1Char('w')), 2}, // one word wider than the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ClampedLabel::lineCount(c.text, font, width, 2), c.lines);
    }
    EXPECT_EQ(ClampedLabel::lineCount(long_, font, width, 1), 1);

    QWidget parent;
    parent.setPalette(testing::lightPalette());
    auto* label = new ClampedLabel(long_, TextStyle::subheadline, 2, &parent);
    label->setFont(font);
    EXPECT_EQ(label->text(), long_);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->heightForWidth(width), 2 * QFontMetrics(font).lineSpacing());

    // Drawn: ink on both lines, nothing below them.
    label->resize(width, 3 * QFontMetrics(font).lineSpacing());
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto inkIn = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() > 0) {
                    return true;
                }
            }
        }
        return false;
    };
    const int line = QFontMetrics(font).lineSpacing();
    EXPECT_TRUE(inkIn(0, line));
    EXPECT_TRUE(inkIn(line, 2 * line));
    EXPECT_FALSE(inkIn(2 * line, 3 * line));
}

using testing::drawn;
using testing::inkColumns;

bool inkInRows(const QImage& image, int top, int bottom) {
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0) {
                return true;
            }
        }
    }
    return false;
}

TEST(ClampedLabel, ItsHeightHoldsEveryLineItPaintsAtEveryWidth) {
    // A width a fraction of a point narrower than the text once counted one
    // line while the text wrapped onto a second, which was cut off.
    const QFont font = textStyleFont(TextStyle::subheadline, QFont::DemiBold);
    const int line = QFontMetrics(font).lineSpacing();
    const QString texts[] = {
        QStringLiteral("Write the quarterly report"),
        QStringLiteral("Write the quarterly reports"),
        QStringLiteral("Plan the offsite with the design team"),
        QStringLiteral("https://example.com/") + QString(180, QLatin1Char('x')),
    };
    QWidget parent;
    parent.setPalette(testing::lightPalette());
    auto* label = new ClampedLabel(QString(), TextStyle::subheadline, 2, &parent);
    label->setFont(font);
    for (const QString& text : texts) {
        label->setText(text);
        for (int width = 90; width <= 260; ++width) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width));
            const int counted = ClampedLabel::lineCount(text, font, width, 2);
            ASSERT_EQ(label->heightForWidth(width), counted * line);
            label->resize(width, 4 * line);
            ASSERT_EQ(label->paintedLines(), counted);
            const QImage image = drawn(*label);
            for (int band = 0; band < 4; ++band) {
                ASSERT_EQ(inkInRows(image, band * line, (band + 1) * line), band < counted)
                    << "band " << band;
            }
        }
    }
}

TEST(ClampedLabel, TextStartsAtTheLeadingEdgeOrFollowsItsOwnDirection) {
    const QString arabic = QStringLiteral("\u0643\u062A\u0627\u0628\u0629 \u0627\u0644\u062A"
                                          "\u0642\u0631\u064A\u0631");
    const QString latin = QStringLiteral("Write report");
    const QString longArabic = (arabic + QLatin1Char(' ')).repeated(12);
    struct Case {
        const char* name;
        QString text;
        Qt::LayoutDirection direction;
        bool followsText;
        bool atLeft;
    };
    const Case cases[] = {
        {"right-to-left title in a left-to-right row", arabic, Qt::LeftToRight, false, true},
        {"left-to-right title in a left-to-right row", latin, Qt::LeftToRight, false, true},
        {"left-to-right title in a right-to-left row", latin, Qt::RightToLeft, false, false},
        {"right-to-left title in a right-to-left row", arabic, Qt::RightToLeft, false, false},
        {"right-to-left title cut after two lines", longArabic, Qt::LeftToRight, false, true},
        // A task's title: its own direction's side in a left-to-right row,
        // the right in a right-to-left one, as the rest of its row.
        {"following: right-to-left in left-to-right", arabic, Qt::LeftToRight, true, false},
        {"following: left-to-right in right-to-left", latin, Qt::RightToLeft, true, false},
        {"following: right-to-left in right-to-left", arabic, Qt::RightToLeft, true, false},
        {"following: left-to-right in left-to-right", latin, Qt::LeftToRight, true, true},
        {"following: right-to-left cut after two lines", longArabic, Qt::LeftToRight, true, false},
    };
    const int width = 320;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.setPalette(testing::lightPalette());
        auto* label = new ClampedLabel(c.text, TextStyle::body, 2, &parent);
        label->setLayoutDirection(c.direction);
        label->setFollowsTextDirection(c.followsText);
        label->resize(width, label->heightForWidth(width));
        const auto [left, right] = inkColumns(drawn(*label));
        ASSERT_GE(left, 0);
        if (c.atLeft) {
            EXPECT_LE(left, 3);
        } else {
            EXPECT_GE(right, width - 4);
        }
        if (c.text.size() < 20) {
            // A short title keeps to its own end of the row.
            EXPECT_LT(right - left, width / 2);
        }
    }
}

// Texts of 200,000 characters, as an agent may store a title: one word with
// no place to break (each line once scanned it to its end), words, words
// of a right-to-left script, lines, and a letter under marks that take no
// room.
std::vector<std::pair<const char*, QString>> longTexts() {
    const qsizetype size = 200'000;
    const auto filled = [&](const QString& piece) {
        QString text = piece.repeated(size / piece.size() + 1);
        text.truncate(size);
        return text;
    };
    return {
        {"one word", QString(size, QLatin1Char('x'))},
        {"words", filled(QStringLiteral("focus time "))},
        {"right to left", filled(QStringLiteral("\u05DB\u05EA\u05D9\u05D1\u05D4 "))},
        {"lines", filled(QStringLiteral("line\n"))},
        {"marks", QStringLiteral("a") + QString(size - 1, QChar(0x0301))},
    };
}

// Only what shows is laid out, whatever the text's length and the lines
// asked for: the start of the text, never much more than the lines hold.
TEST(ClampedText, LaysOutOnlyWhatItShowsOfAnyText) {
    const QFont font = textStyleFont(TextStyle::body);
    const int width = 300;
    const int perLine = width / QFontMetrics(font).averageCharWidth() + 1;
    for (const auto& [name, text] : longTexts()) {
        for (const int lines : {1, 2, ClampedLabel::allLines}) {
            SCOPED_TRACE(std::string(name) + ", lines " + std::to_string(lines));
            const ClampedText laidOut(text, font, width, lines);
            const int shown = std::min(lines, ClampedText::mostLines);
            if (std::string_view(name) == "marks") {
                // Characters without width fill no line: they are cut where
                // the lines are taken to end, and take one.
                EXPECT_EQ(laidOut.lineCount(), 1);
                EXPECT_LE(laidOut.laidOutLength(), shown * ClampedText::charactersPerLine + 1);
            } else {
                EXPECT_EQ(laidOut.lineCount(), shown);
                EXPECT_LE(laidOut.laidOutLength(), 8 * shown * perLine);
            }
        }
    }

    // A label, at every step of its layout, and a shortened line, alike.
    QWidget parent;
    auto* label = new ClampedLabel(longTexts().front().second, TextStyle::body, 3, &parent);
    label->resize(width, label->heightForWidth(width));
    EXPECT_EQ(label->heightForWidth(width), 3 * QFontMetrics(font).lineSpacing());
    EXPECT_EQ(label->paintedLines(), 3);
    EXPECT_LE(label->paintedLength(), 8 * 3 * perLine);
    // Measured no further than a line can hold.
    EXPECT_LE(label->sizeHint().width(),
              2 * QFontMetrics(font).horizontalAdvance(
                      QString(ClampedText::charactersPerLine, QLatin1Char('x'))));
    EXPECT_EQ(label->text().size(), 200'000); // read whole by assistive technology
}

// The lines of `text` laid out whole, as they were before only what shows
// was laid out: the first ones as the layout wraps them, then the rest on
// the last line, elided.
QImage drawnWhole(const QString& text, const QFont& font, int width, int lines, QSize size) {
    QString prepared = text;
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    const QFontMetrics metrics(font);
    int whole = 0;
    QString elided;
    qreal block = 0;
    layout.beginLayout();
    while (whole < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (whole + 1 == lines && line.textStart() + line.textLength() < prepared.size()) {
            QString rest = prepared.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            elided = metrics.elidedText(rest, Qt::ElideRight, width);
            block = std::max<qreal>(block, metrics.horizontalAdvance(elided));
            break;
        }
        block = std::max(block, line.naturalTextWidth());
        ++whole;
    }
    layout.endLayout();
    block = std::min<qreal>(block, width);
    const bool rightToLeft = text.isRightToLeft();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    qreal y = 0;
    for (int i = 0; i < whole; ++i) {
        QTextLine line = layout.lineAt(i);
        line.setPosition(QPointF(rightToLeft ? block - line.naturalTextWidth() : 0, y));
        line.draw(&painter, QPointF());
        y += metrics.lineSpacing();
    }
    if (!elided.isNull()) {
        painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const qreal left = rightToLeft ? block - metrics.horizontalAdvance(elided) : 0;
        painter.drawText(QPointF(left, y + metrics.ascent()), elided);
    }
    return image;
}

// Laying out only the start of a text draws the same lines as laying out
// all of it: texts long enough that the start is taken more than once.
TEST(ClampedText, TheStartLaidOutDrawsAsTheWholeText) {
    const QFont font = textStyleFont(TextStyle::body);
    const int width = 260;
    const QString texts[] = {
        QStringLiteral("Plan the quarterly review with every team lead ").repeated(150),
        QStringLiteral("https://example.com/") + QString(6000, QLatin1Char('q')),
        QStringLiteral("Notes\nfrom the call\n").repeated(400),
        QStringLiteral("\u0643\u062A\u0627\u0628\u0629 \u0627\u0644\u062A\u0642\u0631\u064A"
                       "\u0631 ")
            .repeated(600),
    };
    for (const QString& text : texts) {
        for (const int lines : {1, 3, ClampedText::mostLines}) {
            SCOPED_TRACE(text.left(20).toStdString() + ", lines " + std::to_string(lines));
            const ClampedText laidOut(text, font, width, lines);
            ASSERT_LT(laidOut.laidOutLength(), text.size());
            const QSize size(width, (lines + 1) * QFontMetrics(font).lineSpacing());
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.setPen(Qt::black);
                laidOut.draw(painter, QRect(QPoint(), size), Qt::LeftToRight);
            }
            EXPECT_EQ(image, drawnWhole(text, font, width, lines, size));
        }
    }
}

// A line shortened at its end, or in its middle keeping both ends, reads
// as the whole text shortened would, whatever the text's length.
TEST(ElidedLine, ShortensAnyTextAsItsWholeWould) {
    const QFontMetrics metrics(textStyleFont(TextStyle::body));
    const QString domain = QStringLiteral("an-extremely-long-subdomain-label.news.example.co.uk");
    const QString texts[] = {domain, QString(3000, QLatin1Char('w')) + domain,
                             domain + QString(3000, QLatin1Char('w')),
                             QStringLiteral("short.example")};
    for (const QString& text : texts) {
        for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle}) {
            for (const int width : {60, 200, 1000}) {
                SCOPED_TRACE(text.left(20).toStdString() + " at " + std::to_string(width));
                EXPECT_EQ(elidedLine(text, metrics, width, mode),
                          metrics.elidedText(text, mode, width));
            }
        }
    }
    // Of 200,000 characters that take no room, the start, marked as cut.
    const QString marks = QStringLiteral("a") + QString(199'999, QChar(0x0301));
    const QString shown = elidedLine(marks, metrics, 200, Qt::ElideRight);
    EXPECT_LE(shown.size(), 2 * ClampedText::charactersPerLine + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

} // namespace
} // namespace kestrelane
