/*
 * Checks the toolkit's symbol lookup from several sides. Every name in namedSymbols must exist and
 * render as a square pixmap whose ink coverage is plausible at 16, 24 and 48 pixels. Every literal
 * name found by scanning the app's sources must resolve, and so must each Destination icon.
 * Direction-sensitive names swap under right-to-left, while unknown or path-like names give
 * nothing. Rendered ink takes the requested colour and leaves inner shapes transparent. The tests
 * share only the name list and the two helpers, so they can run in any order.
 */
#include "app/AppTypes.h"
#include "ui/toolkit/Symbols.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <set>

namespace kestrelane {
namespace {

// Every system symbol the app's pages name.
const std::vector<std::string> namedSymbols = {
    "arrow.right",
    "arrow.right.circle.fill",
    "bell.fill",
    "bell.slash",
    "calendar",
    "chart.bar.fill",
    "checkmark",
    "checkmark.circle.fill",
    "checkmark.shield.fill",
    "chevron.left",
    "chevron.right",
    "circle",
    "clock",
    "ellipsis",
    "exclamationmark.triangle.fill",
    "externaldrive.fill.badge.checkmark",
    "iphone",
    "iphone.and.arrow.forward",
    "line.3.horizontal",
    "lock.fill",
    "pause.fill",
    "play.fill",
    "plus.circle.fill",
    "shield",
    "shield.fill",
    "sparkles",
    "stopwatch",
    "stopwatch.fill",
    "sun.max.fill",
    "timer",
    "touchid",
    "trash",
};

// The share of the image's pixels that carry ink.
double inkCoverage(const QImage& image) {
    // A pixel counts as ink only when its alpha is above 128, so anti-aliased edge pixels count
    // only when more than half covered.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    // Callers assert the pixmap is not null first, so the area is nonzero here. For a 48 by 48
    // image of 2304 pixels, the 0.03 floor used below needs at least 70 inked pixels.
    return static_cast<double>(inked) / (image.width() * image.height());
}

// Symbol names passed as literals to the toolkit's lookups anywhere in the
// app's sources.
std::set<std::string> symbolNamesInSources() {
    // Captures the first string literal right after the opening parenthesis of any listed call.
    // [^"]+ skips empty literals, and the capture ends at the first quote.
    const QRegularExpression call(QString::fromUtf8(
        R"re((?:symbolIcon|stateSymbolIcon|symbolPixmap|hasSymbol|symbolForDirection|SymbolImage|SymbolLabel|EmptyPlaceholder|setSymbol)\s*\(\s*"([^"]+)")re"));
    // Handles a conditional argument such as cond ? "a" : "b", where the first pattern finds no
    // literal right after the parenthesis. [^;]* keeps the search inside one statement, and both
    // names are captured.
    const QRegularExpression ternary(QString::fromUtf8(
        R"re((?:symbolIcon|setSymbol)\s*\([^;]*\?\s*"([^"]+)"\s*:\s*"([^"]+)")re"));
    std::set<std::string> names;
    // Only the ui and app folders are scanned, recursively, for .cpp and .h files under the root
    // given by KESTRELANE_SOURCE_DIR.
    for (const char* folder : {"/ui", "/app"}) {
        QDirIterator files(QStringLiteral(KESTRELANE_SOURCE_DIR) + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // A file that fails to open fails the test but does not stop the scan; its contents
            // then read as empty.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (const QRegularExpression* pattern : {&call, &ternary}) {
                auto matches = pattern->globalMatch(source);
                while (matches.hasNext()) {
                    const auto match = matches.next();
                    // The call pattern captures one group and the ternary pattern two, so every
                    // captured name is collected. The set removes duplicates across files.
                    for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
                        names.insert(match.captured(group).toStdString());
                    }
                }
            }
        }
    }
    return names;
}

TEST(Symbols, EveryNamedSymbolDrawsInkAtSeveralSizes) {
    for (const std::string& name : namedSymbols) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(hasSymbol(name));
        for (const int size : {16, 24, 48}) {
            // Black is requested, but inkCoverage reads only alpha, so the colour does not affect
            // the result.
            const QPixmap pixmap = symbolPixmap(name, size, Qt::black);
            ASSERT_FALSE(pixmap.isNull());
            EXPECT_EQ(pixmap.size(), QSize(size, size));
            const double coverage = inkCoverage(pixmap.toImage());
            // Above 3% rules out a blank or near-empty drawing. Below 90% rules out one that fills
            // the whole square.
            EXPECT_GT(coverage, 0.03);
            EXPECT_LT(coverage, 0.9);
        }
    }
}

TEST(Symbols, EveryNameTheSourcesLookUpExists) {
    const auto names = symbolNamesInSources();
    // chevron.down is not in namedSymbols, so finding it proves the patterns and the folder walk
    // actually matched source text.
    EXPECT_TRUE(names.count("chevron.down")); // the scan itself works
    for (const std::string& name : names) {
        EXPECT_TRUE(hasSymbol(name)) << name;
    }
    // Destination icons are produced by code at run time rather than written as literals, so the
    // source scan cannot see them.
    for (const auto destination : Destination::allCases) {
        EXPECT_TRUE(hasSymbol(Destination(destination).icon()));
    }
}

TEST(Symbols, ThoseThatPointAlongTheLineTurnRoundFromRightToLeft) {
    struct Case {
        const char* name;
        const char* rightToLeft;
    };
    const Case cases[] = {
        {"arrow.right", "arrow.left"},
        {"arrow.left", "arrow.right"},
        {"arrow.right.circle.fill", "arrow.left.circle.fill"},
        {"chevron.right", "chevron.left"},
        {"chevron.left", "chevron.right"},
        {"chevron.down", "chevron.down"},
        {"timer", "timer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left to right, each name comes back unchanged. Right to left, only the .right and .left
        // parts swap, and the rest of the name, such as .circle.fill, is kept.
        EXPECT_EQ(symbolForDirection(c.name, Qt::LeftToRight), c.name);
        EXPECT_EQ(symbolForDirection(c.name, Qt::RightToLeft), c.rightToLeft);
    }
    // Every symbol the pages name can be drawn both ways.
    for (const std::string& name : namedSymbols) {
        // The mirrored name must itself exist, not merely be produced.
        EXPECT_TRUE(hasSymbol(symbolForDirection(name, Qt::RightToLeft))) << name;
    }
}

TEST(Symbols, UnknownNamesGiveNothing) {
    EXPECT_FALSE(hasSymbol("no.such.symbol"));
    EXPECT_FALSE(hasSymbol(""));
    // A name written as a relative path is not found, even though its last part names a real
    // symbol.
    EXPECT_FALSE(hasSymbol("../symbols/shield"));
    // An unknown name gives a null pixmap rather than a placeholder drawing.
    EXPECT_TRUE(symbolPixmap("no.such.symbol", 16, Qt::black).isNull());
    EXPECT_TRUE(allSymbolNames().contains(QStringLiteral("shield.fill")));
}

TEST(Symbols, InkTakesTheColourAndWhitePunchesHoles) {
    const QColor green(0x1f, 0x9a, 0x42);
    const QImage image = symbolPixmap("checkmark.circle.fill", 48, green).toImage();
    // The rim of the circle is ink in the colour asked for.
    const QColor rim = image.pixelColor(24, 7);
    EXPECT_EQ(rim.alpha(), 255);
    EXPECT_EQ(rim.rgb(), green.rgb());
    // Its edge is anti-aliased: partly covered, still the same hue.
    const QColor edge = image.pixelColor(24, 4);
    EXPECT_GT(edge.alpha(), 0);
    // The edge is partly transparent but keeps the green channel, within 3, instead of fading
    // toward another colour.
    EXPECT_NEAR(edge.green(), green.green(), 3);
    // The check inside the circle is a hole.
    EXPECT_LT(image.pixelColor(21, 30).alpha(), 40);
}

TEST(Symbols, IconsFollowTheirToneAndMode) {
    const QIcon icon = symbolIcon("shield.fill", QColor(Qt::red));
    const QImage normal = icon.pixmap(24, 24).toImage();
    // In normal mode, the shield's centre pixel is exactly the tone passed to symbolIcon.
    EXPECT_EQ(normal.pixelColor(12, 12).rgb(), QColor(Qt::red).rgb());
    const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
    // In disabled mode the same pixel is drawn fainter, with alpha under half.
    EXPECT_LT(disabled.pixelColor(12, 12).alpha(), 128);
}

} // namespace
} // namespace kestrelane
