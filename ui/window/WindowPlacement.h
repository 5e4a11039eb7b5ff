#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

namespace kestrelane {

// Where the main window was when it last closed, remembered between starts.
struct WindowPlacement {
    // The name of the screen it was on (QScreen::name()).
    QString screen;
    // Its frame (title bar and borders included), in desktop coordinates.
    QRect frame;
    // The size of its content (the frame less the decorations).
    QSize size;
    bool maximized = false;

    bool operator==(const WindowPlacement&) const = default;
};

// A screen the window may open on: its name and the part of it that windows
// may take (QScreen::availableGeometry(), without panels and docks).
struct ScreenArea {
    QString name;
    QRect available;
};

// Where and how large the window opens.
struct WindowGeometry {
    // The frame's top-left corner; none: the window manager chooses.
    std::optional<QPoint> position;
    // The content's size.
    QSize size;
    bool maximized = false;
    // The smallest the content may be made: the window's own minimum, less
    // where the screen it opens on (less the decorations) is smaller.
    QSize minimum;

    bool operator==(const WindowGeometry&) const = default;
};

// Where the window opens among `screens` (the primary one first). The saved
// placement is taken only when its screen still exists and the frame still
// shows on it: kept inside that screen's available area, no larger than it.
// Otherwise the window opens at `defaultSize`, made smaller where the
// primary screen's available area less `decoration` (the window manager's
// title bar and borders) is smaller, and the window manager places it.
// Never smaller than `minimumSize`, unless the screen is (a small one, or a
// large scale factor: 1366 x 768 at 1.5 is 910 x 512): then the minimum gives
// way, and the whole window fits the screen.
WindowGeometry placeWindow(const std::optional<WindowPlacement>& saved,
                           const std::vector<ScreenArea>& screens, QSize defaultSize,
                           QSize minimumSize, QMargins decoration);

// The window's placement in `file` (a small JSON object); none when the file
// is missing, unreadable or not one that writePlacement() wrote.
std::optional<WindowPlacement> readPlacement(const std::filesystem::path& file);
// Writes `placement` to `file` atomically, making its folder (0700) where
// needed; the file is 0600. False, and nothing changed, when that fails:
// the window then opens where it would on a first start.
bool writePlacement(const std::filesystem::path& file, const WindowPlacement& placement);

} // namespace kestrelane
