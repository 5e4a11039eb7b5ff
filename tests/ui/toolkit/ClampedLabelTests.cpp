#include "tests/ui/UiTesting.h"
#include "ui/toolkit/ClampedLabel.h"

#include <gtest/gtest.h>

#include <QImage>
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

} // namespace
} // namespace kestrelane
