#include "tests/ui/UiTesting.h"
#include "ui/toolkit/Tone.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrelane {
namespace {

struct NamedPalette {
    const char* name;
    QPalette palette;
};

std::vector<NamedPalette> palettes() {
    return {{"light", testing::lightPalette()},
            {"dark", testing::darkPalette()},
            {"darker", testing::darkerPalette()}};
}

// What text and symbols are drawn on: the window, the base, a button, a
// card over the window, and the faint shades of rows and the sidebar over
// the window.
std::vector<QColor> surfaces(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    return {window,
            palette.color(QPalette::Base),
            palette.color(QPalette::Button),
            flattened(materialFill(palette), window),
            blend(window, text, 0.035),
            blend(window, text, 0.05)};
}

TEST(Tone, TextAndMarksStayReadableInEveryPalette) {
    struct Case {
        Tone tone;
        const char* name;
        double least;
    };
    const Case cases[] = {
        {Tone::secondary, "secondary", textContrast}, {Tone::green, "green", textContrast},
        {Tone::orange, "orange", textContrast},       {Tone::red, "red", textContrast},
        {Tone::blue, "blue", textContrast},           {Tone::tertiary, "tertiary", markContrast},
        {Tone::accent, "accent", markContrast},
    };
    for (const auto& [name, palette] : palettes()) {
        SCOPED_TRACE(name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QColor color = toneColor(c.tone, palette);
            for (const QColor& surface : surfaces(palette)) {
                EXPECT_GE(contrastRatio(color, surface), c.least) << surface.name().toStdString();
            }
        }
    }
}

TEST(Tone, BadgeTextReadsOnItsOwnTint) {
    const double tint = 0.16;
    for (const auto& [name, palette] : palettes()) {
        SCOPED_TRACE(name);
        for (const Tone tone : {Tone::red, Tone::orange, Tone::blue, Tone::secondary}) {
            const QColor ink = toneColorOnTint(tone, palette, tint);
            for (const QColor& surface : surfaces(palette)) {
                const QColor capsule =
                    flattened(withOpacity(toneColor(tone, palette), tint), surface);
                EXPECT_GE(contrastRatio(ink, capsule), textContrast)
                    << static_cast<int>(tone) << " on " << surface.name().toStdString();
            }
        }
    }
}

TEST(Tone, TheThemesAccentIsKeptWhereItStandsOutAndBrightenedWhereItDoesNot) {
    // A light blue on a dark window stands out enough as it is.
    QPalette dark = testing::darkPalette();
    dark.setColor(QPalette::Highlight, QColor(0x64, 0xb5, 0xff));
    EXPECT_EQ(toneColor(Tone::accent, dark), dark.color(QPalette::Highlight));
    // A dark blue on a dark window (about 2:1): brightened to 3:1, still
    // a blue; fills under the highlighted text keep the theme's own.
    const QPalette darker = testing::darkerPalette();
    const QColor highlight = darker.color(QPalette::Highlight);
    const QColor window = darker.color(QPalette::Window);
    EXPECT_LT(contrastRatio(highlight, window), markContrast);
    const QColor accent = toneColor(Tone::accent, darker);
    EXPECT_GE(contrastRatio(accent, window), markContrast);
    EXPECT_GT(accent.lightness(), highlight.lightness());
    EXPECT_GT(accent.blue(), accent.red());
    // Not much brighter than it needs to be on the lightest of its surfaces.
    double least = 21;
    for (const QColor& surface : surfaces(darker)) {
        least = std::min(least, contrastRatio(accent, surface));
    }
    EXPECT_LT(least, markContrast + 0.5);
    EXPECT_EQ(accentFill(darker), highlight);
}

TEST(Tone, TheAccentFillReadsUnderTheHighlightedText) {
    // A dark theme whose highlighted text is dark: the fill is lightened.
    QPalette darkText = testing::darkPalette();
    darkText.setColor(QPalette::Highlight, QColor(0x1d, 0x4f, 0x7a));
    darkText.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    auto cases = palettes();
    cases.push_back({"dark text on the highlight", darkText});
    for (const auto& [name, palette] : cases) {
        SCOPED_TRACE(name);
        const QColor text = palette.color(QPalette::HighlightedText);
        const QColor highlight = palette.color(QPalette::Highlight);
        const QColor fill = accentFill(palette);
        EXPECT_GE(contrastRatio(text, fill), textContrast);
        // Still the theme's blue, and not further from it than needed.
        EXPECT_GT(fill.blue(), fill.red());
        EXPECT_LE(contrastRatio(text, fill), std::max(contrastRatio(text, highlight), 5.0));
        // Pressed and hovered, the text only gains.
        EXPECT_GE(contrastRatio(text, accentFillShade(palette, 0.16)), contrastRatio(text, fill));
    }
    // 6.9:1 already: the darker theme's own selection colour.
    const QPalette darker = testing::darkerPalette();
    EXPECT_EQ(accentFill(darker), darker.color(QPalette::Highlight));
}

TEST(Tone, ContrastRatiosFollowTheWcagFormula) {
    struct Case {
        QColor ink;
        QColor background;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(0, 0, 0, 128), Qt::white, 4.00}, // black at half opacity shows as grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ink.name(QColor::HexArgb).toStdString());
        EXPECT_NEAR(contrastRatio(c.ink, c.background), c.ratio, 0.02);
        if (c.ink.alpha() == 255) {
            EXPECT_NEAR(contrastRatio(c.background, c.ink), c.ratio, 0.02);
        }
    }
    // Raised as little as needed, lighter on dark and darker on light.
    const QColor onDark = withContrast(QColor(0x12, 0x60, 0x8a), {QColor(45, 43, 43)}, 4.5);
    EXPECT_NEAR(contrastRatio(onDark, QColor(45, 43, 43)), 4.5, 0.05);
    const QColor onLight = withContrast(QColor(0xff, 0x9f, 0x0a), {Qt::white}, 4.5);
    EXPECT_NEAR(contrastRatio(onLight, Qt::white), 4.5, 0.05);
    EXPECT_LT(onLight.lightness(), QColor(0xff, 0x9f, 0x0a).lightness());
    const QColor enough(0x20, 0x20, 0x20);
    EXPECT_EQ(withContrast(enough, {Qt::white}, 4.5), enough);
}

} // namespace
} // namespace kestrelane
