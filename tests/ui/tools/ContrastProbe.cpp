// Measures contrast on a picture, for a person checking screenshots:
//
//   kestrelane_contrast_probe PICTURE X Y WIDTH HEIGHT
//       the part's fill (its most common colour), the ink that stands out
//       most from it, and their contrast ratio
//   kestrelane_contrast_probe PICTURE X1 Y1 X2 Y2 --pixels
//       the contrast ratio of two pixels (a bar's and its card's)
//   kestrelane_contrast_probe PICTURE X Y WIDTH HEIGHT --zoom FACTOR OUT.png
//       also writes the part enlarged, to look at

#include "tests/ui/ScreenContrast.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <cstdio>

using kestrelane::testing::inkOnFill;
using kestrelane::testing::pixelAt;
using kestrelane::testing::screenContrast;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: %s PICTURE X Y WIDTH HEIGHT [--pixels | --zoom FACTOR OUT]\n",
                     argv[0]);
        return 2;
    }
    const QImage picture(args[0]);
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[0]));
        return 1;
    }
    const int a = args[1].toInt();
    const int b = args[2].toInt();
    const int c = args[3].toInt();
    const int d = args[4].toInt();
    if (args.size() > 5 && args[5] == QLatin1String("--pixels")) {
        const QRgb first = pixelAt(picture, {a, b});
        const QRgb second = pixelAt(picture, {c, d});
        std::printf("%s against %s: %.2f:1\n", qPrintable(QColor(first).name()),
                    qPrintable(QColor(second).name()), screenContrast(first, second));
        return 0;
    }
    const QRect area(a, b, c, d);
    std::printf("%s\n", qPrintable(inkOnFill(picture, area).text()));
    if (args.size() > 7 && args[5] == QLatin1String("--zoom")) {
        const int factor = std::max(1, args[6].toInt());
        picture.copy(area)
            .scaled(area.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(args[7]);
    }
    return 0;
}
