/*
 * Symbol names map to SVG files under :/symbols. Each one is rendered at a device pixel size into
 * a coverage mask, tinted with a colour, and kept in QPixmapCache under its path, pixel count and
 * colour. hasSymbol checks every name before any resource path is built from it. The icons wrap a
 * private QIconEngine that holds a tone or a fixed colour and resolves it each time it draws, so
 * icons and plain pixmaps share one cache.
 */
#include "ui/toolkit/Symbols.h"

#include "qtsupport/QText.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>
#include <utility>

namespace kestrelane {

namespace {

QString resourcePath(std::string_view name) {
    return QStringLiteral(":/symbols/") + qtext(name) + QStringLiteral(".svg");
}

// Renders the SVG and turns it into a mask: black is full ink, white (drawn
// over black) is a hole, anti-aliased edges keep their coverage.
QImage renderMask(const QString& path, int pixels) {
    QSvgRenderer renderer(path);
    // A file that is missing or cannot be parsed gives a null image, which symbolPixmap treats as
    // an unknown symbol.
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Areas the SVG does not paint keep coverage 0, which makes them fully transparent after
    // tinting.
    image.fill(Qt::transparent);
    {
        // The painter is scoped so that it has finished with the image before the image is
        // returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    return image;
}

QPixmap tinted(const QImage& mask, const QColor& color) {
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const int r = color.red();
    const int g = color.green();
    const int b = color.blue();
    // The colour's own alpha scales the ink, so a half-transparent colour gives a half-transparent
    // symbol.
    const double alpha = color.alphaF();
    for (int y = 0; y < mask.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const QRgb pixel = in[x];
            const int coverage = qAlpha(pixel);
            // Premultiplied: a black pixel has grey 0, a white one grey == alpha.
            const int ink = coverage == 0 ? 0 : coverage - qGray(pixel);
            // Ink 128 in a colour of alpha 0.5 gives 128 * 0.5 + 0.5 = 64.5, truncated to 64.
            const int a = static_cast<int>(std::max(0, ink) * alpha + 0.5);
            // The output is premultiplied: at a = 128 a red of 255 is stored as 255 * 128 / 255 =
            // 128.
            line[x] = qRgba(r * a / 255, g * a / 255, b * a / 255, a);
        }
    }
    return QPixmap::fromImage(std::move(out));
}

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, std::variant<Tone, QColor> color, bool fadesDisabled = true)
        : name_(std::move(name)), color_(std::move(color)), fadesDisabled_(fadesDisabled) {}

    QIconEngine* clone() const override {
        return new SymbolIconEngine(name_, color_, fadesDisabled_);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // A painter with no device falls back to a ratio of 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, double scale) override {
        // The palette is read on every call, so a tone follows a switch between light and dark
        // appearance without a new icon.
        const QPalette palette = QGuiApplication::palette();
        QColor color = std::holds_alternative<Tone>(color_)
                           ? toneColor(std::get<Tone>(color_), palette)
                           : std::get<QColor>(color_);
        if (mode == QIcon::Selected) {
            color = palette.color(QPalette::HighlightedText);
        } else if (mode == QIcon::Disabled && fadesDisabled_) {
            color = withOpacity(color, 0.35);
        }
        // A request for 24 x 16 gets a 16-pixel square, the same size actualSize reports.
        const int side = std::min(size.width(), size.height());
        return symbolPixmap(name_.toStdString(), side, color, scale);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QString iconName() override { return name_; }

private:
    QString name_;
    std::variant<Tone, QColor> color_;
    bool fadesDisabled_;
};

} // namespace

std::string_view symbolForDirection(std::string_view name, Qt::LayoutDirection direction) {
    // Each symbol that points along the line, with its turned-round twin.
    static constexpr std::pair<std::string_view, std::string_view> twins[] = {
        {"arrow.right", "arrow.left"},
        {"arrow.right.circle.fill", "arrow.left.circle.fill"},
        {"chevron.right", "chevron.left"},
    };
    // In a left-to-right window every name is returned as it is.
    if (direction != Qt::RightToLeft) {
        return name;
    }
    // Both members of each pair are checked, so "arrow.left" turns into "arrow.right" just as the
    // reverse does.
    for (const auto& [one, other] : twins) {
        if (name == one) {
            return other;
        }
        if (name == other) {
            return one;
        }
    }
    return name;
}

bool hasSymbol(std::string_view name) {
    // Names are lower-case words and digits joined by points, nothing else
    // (no path can be smuggled into the resource lookup).
    const bool wellFormed =
        !name.empty() && name.front() != '.' && name.back() != '.' &&
        std::all_of(
            name.begin(), name.end(),
            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'; }) &&
        name.find("..") == std::string_view::npos;
    // The resource lookup only happens once the name has passed the character checks.
    return wellFormed && QFile::exists(resourcePath(name));
}

QPixmap symbolPixmap(std::string_view name, int size, const QColor& color, qreal devicePixelRatio) {
    if (size <= 0 || !hasSymbol(name)) {
        return {};
    }
    // Size 16 at ratio 1.5 gives 16 * 1.5 + 0.5 = 24.5, truncated to 24 device pixels; the result
    // is never below 1.
    const int pixels = std::max(1, static_cast<int>(size * devicePixelRatio + 0.5));
    // The key holds device pixels rather than the ratio, so size 16 at ratio 2 and size 32 at
    // ratio 1 share one entry; each colour gets its own entry.
    const QString key = QStringLiteral("kestrelane-symbol:") + resourcePath(name) +
                        QLatin1Char(':') + QString::number(pixels) + QLatin1Char(':') +
                        QString::number(color.rgba(), 16);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        const QImage mask = renderMask(resourcePath(name), pixels);
        if (mask.isNull()) {
            return {};
        }
        pixmap = tinted(mask, color);
        QPixmapCache::insert(key, pixmap);
    }
    // The ratio is set after the lookup because the cached pixmap serves every ratio that comes to
    // the same pixel count.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(std::string_view name, Tone tone) {
    return QIcon(new SymbolIconEngine(qtext(name), tone));
}

QIcon stateSymbolIcon(std::string_view name, Tone tone) {
    // With fading turned off, a disabled button still shows the symbol in its full tone.
    return QIcon(new SymbolIconEngine(qtext(name), tone, false));
}

QIcon symbolIcon(std::string_view name, const QColor& color) {
    return QIcon(new SymbolIconEngine(qtext(name), color));
}

QStringList allSymbolNames() {
    QStringList names;
    const auto files = QDir(QStringLiteral(":/symbols"))
                           .entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // chopped(4) strips ".svg"; the names are listed as found, without the hasSymbol checks.
        names.append(file.chopped(4));
    }
    return names;
}

} // namespace kestrelane
