#include "UiTesting.h"
#include "toolkit/ClampedLabel.h"

#include <gtest/gtest.h>

#include <QImage>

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

} // namespace
} // namespace kestrelane
