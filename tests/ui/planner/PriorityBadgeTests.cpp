/*
 * Checks the priority badge's text, spoken name, plain-text format and colours for all four
 * priorities under light, dark and darker palettes, then its size hint and how it paints. The
 * painting check renders the badge alone into a transparent image and samples two pixels: one
 * inside the capsule for its tinted fill and one at the corner, which the rounded end leaves
 * empty. Changing the priority afterwards must update both the text and the accessible name.
 */
#include "tests/ui/UiTesting.h"
#include "ui/planner/PriorityBadge.h"
#include "ui/toolkit/Tone.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace kestrelane {
namespace {

TEST(PriorityBadge, ShowsEachPriorityInItsOwnColour) {
    struct Case {
        TaskPriority priority;
        const char* text;
        const char* announced;
        Tone tone;
    };
    const Case cases[] = {
        {TaskPriority::critical, "Critical", "Priority critical", Tone::red},
        {TaskPriority::high, "High", "Priority high", Tone::orange},
        {TaskPriority::normal, "Normal", "Priority normal", Tone::blue},
        {TaskPriority::low, "Low", "Priority low", Tone::secondary},
    };
    for (const QPalette& palette :
         {testing::lightPalette(), testing::darkPalette(), testing::darkerPalette()}) {
        QWidget parent;
        parent.setPalette(palette);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // Created with a parent so it inherits that palette and is deleted with the parent
            // when each palette's iteration ends.
            auto* badge = new PriorityBadge(c.priority, &parent);
            EXPECT_EQ(badge->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(badge->textFormat(), Qt::PlainText);
            EXPECT_EQ(badge->accessibleName(), QString::fromUtf8(c.announced));
            EXPECT_EQ(badge->color(), toneColor(c.tone, palette));
            // The text in the same hue, held to its contrast on the capsule.
            EXPECT_EQ(badge->palette().color(QPalette::WindowText),
                      toneColorOnTint(c.tone, palette, PriorityBadge::fillOpacity));
        }
    }
}

TEST(PriorityBadge, PadsItsTextAndFillsACapsule) {
    QWidget parent;
    parent.setPalette(testing::lightPalette());
    auto* badge = new PriorityBadge(TaskPriority::high, &parent);
    const QFontMetrics metrics(badge->font());
    const QSize hint = badge->sizeHint();
    // The hint is the text's advance plus 14 across and the font's height plus 6 down, the padding
    // around the label.
    EXPECT_EQ(hint.width(), metrics.horizontalAdvance(QStringLiteral("High")) + 14);
    EXPECT_EQ(hint.height(), metrics.height() + 6);
    EXPECT_TRUE(badge->font().bold());

    badge->resize(hint);
    // Drawn alone, on nothing.
    QImage image(hint, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    badge->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The capsule is the colour at opacity 0.16; its ends are rounded off.
    const QColor fill = image.pixelColor(hint.width() / 2, 1);
    const QColor orange = toneColor(Tone::orange, parent.palette());
    EXPECT_NEAR(fill.alphaF(), 0.16, 0.02);
    // Only the sign of red minus blue is compared: at low opacity the exact channels differ from
    // the tone, but the fill must lean the same way as orange.
    EXPECT_EQ(fill.red() > fill.blue(), orange.red() > orange.blue());
    // The corner pixel stays fully transparent because the capsule's ends are rounded.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    badge->setPriority(TaskPriority::low);
    EXPECT_EQ(badge->text(), QStringLiteral("Low"));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Priority low"));
}

} // namespace
} // namespace kestrelane
