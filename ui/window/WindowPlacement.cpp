/*
 * Decides where the main window opens and keeps its placement in a small JSON file. placeWindow
 * first tries the saved placement through restored(). restored() finds the named screen, keeps the
 * saved decoration size, shrinks the frame to fit the screen and shifts it inside. Failing that,
 * the default size is fitted to the first screen less the decoration allowance. readPlacement and
 * writePlacement carry a WindowPlacement through one JSON object with fixed keys, rejecting any
 * field that is missing, mistyped, fractional or outside ±1e6.
 */
#include "ui/window/WindowPlacement.h"

#include "core/support/Files.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <exception>

namespace kestrelane {

namespace {

// The screen of that name; null when none has it.
const ScreenArea* screenNamed(const std::vector<ScreenArea>& screens, const QString& name) {
    // With duplicate names, the first screen wins.
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [&](const ScreenArea& screen) { return screen.name == name; });
    return found == screens.end() ? nullptr : &*found;
}

// `size`, no larger than `room` and no smaller than `least`.
QSize bounded(QSize size, QSize room, QSize least) {
    // `least` is applied last, so it wins over `room` if they clash; callers bound `least` by the
    // room first.
    return size.boundedTo(room).expandedTo(least);
}

// The start of a span of `length` kept within [first, first + room), its
// start edge in sight when it is the longer one.
int keptWithin(int start, int length, int first, int room) {
    // Example: start 1900, length 400, first 0, room 1920 gives min(1900, 1520) = 1520. A span
    // longer than the room gives first + room - length < first, so the max puts it at `first`.
    return std::max(first, std::min(start, first + room - length));
}

std::optional<WindowGeometry> restored(const WindowPlacement& saved,
                                       const std::vector<ScreenArea>& screens, QSize minimumSize) {
    const ScreenArea* screen = screenNamed(screens, saved.screen);
    // A frame lying wholly off the screen's available area counts as lost, like an unknown screen.
    if (!screen || !saved.frame.isValid() || !saved.size.isValid() ||
        !saved.frame.intersects(screen->available)) {
        return std::nullopt;
    }
    const QRect& room = screen->available;
    // The decorations as they were: kept when the frame has to shrink.
    const QSize decoration = saved.frame.size() - saved.size;
    // A content larger than its frame cannot give a decoration, so the saved value is dropped.
    if (decoration.width() < 0 || decoration.height() < 0) {
        return std::nullopt;
    }
    // Example: room 910 x 512 less 16 x 48 is 894 x 464, so least is 860 x 464.
    const QSize least = minimumSize.boundedTo(room.size() - decoration);
    // Continuing: the frame 1056 x 828 bounded to 910 x 512, less 16 x 48, is 894 x 464. That is
    // within the saved 1040 x 780 and not below least, so the frame becomes 910 x 512.
    const QSize size =
        bounded(saved.frame.size().boundedTo(room.size()) - decoration, saved.size, least);
    const QSize frame = size + decoration;
    const QPoint position(keptWithin(saved.frame.left(), frame.width(), room.left(), room.width()),
                          keptWithin(saved.frame.top(), frame.height(), room.top(), room.height()));
    // The maximised flag is restored as saved; `least` becomes the window's minimum.
    return WindowGeometry{position, size, saved.maximized, least};
}

} // namespace

WindowGeometry placeWindow(const std::optional<WindowPlacement>& saved,
                           const std::vector<ScreenArea>& screens, QSize defaultSize,
                           QSize minimumSize, QMargins decoration) {
    if (saved) {
        if (std::optional<WindowGeometry> geometry = restored(*saved, screens, minimumSize)) {
            return *geometry;
        }
    }
    if (screens.empty()) {
        // Without screens, the default size and full minimum are used, and the window manager
        // places the window.
        return {std::nullopt, defaultSize, false, minimumSize};
    }
    // Example: available 1920 x 1080 less (8, 40, 8, 8) is 1904 x 1032, where 1040 x 780 fits
    // unchanged.
    const QSize room = screens.front().available.marginsRemoved(decoration).size();
    const QSize least = minimumSize.boundedTo(room);
    return {std::nullopt, bounded(defaultSize, room, least), false, least};
}

std::optional<WindowPlacement> readPlacement(const std::filesystem::path& file) {
    std::string bytes;
    try {
        // A missing or unreadable file yields none, like a first start.
        bytes = readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const auto integer = [&](const char* key) -> std::optional<int> {
        const QJsonValue value = object.value(QLatin1String(key));
        const double number = value.toDouble();
        // In range before it is made an int (a double beyond an int's range
        // has no int value).
        if (!value.isDouble() || !(number >= -1e6 && number <= 1e6) ||
            number != std::trunc(number)) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    };
    const auto x = integer("x");
    const auto y = integer("y");
    const auto frameWidth = integer("frameWidth");
    const auto frameHeight = integer("frameHeight");
    const auto width = integer("width");
    const auto height = integer("height");
    const QJsonValue screen = object.value(QLatin1String("screen"));
    const QJsonValue maximized = object.value(QLatin1String("maximized"));
    // All eight keys must be present with the right types, or the whole placement is dropped.
    if (!x || !y || !frameWidth || !frameHeight || !width || !height || !screen.isString() ||
        !maximized.isBool()) {
        return std::nullopt;
    }
    return WindowPlacement{screen.toString(), QRect(*x, *y, *frameWidth, *frameHeight),
                           QSize(*width, *height), maximized.toBool()};
}

bool writePlacement(const std::filesystem::path& file, const WindowPlacement& placement) {
    // The keys match those readPlacement expects.
    const QJsonObject object{
        {QStringLiteral("screen"), placement.screen},
        {QStringLiteral("x"), placement.frame.x()},
        {QStringLiteral("y"), placement.frame.y()},
        {QStringLiteral("frameWidth"), placement.frame.width()},
        {QStringLiteral("frameHeight"), placement.frame.height()},
        {QStringLiteral("width"), placement.size.width()},
        {QStringLiteral("height"), placement.size.height()},
        {QStringLiteral("maximized"), placement.maximized},
    };
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    try {
        createDirectories(file.parent_path(), 0700, 0700, FolderModes::exact);
        writeFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace kestrelane
