#pragma once

#include "ui/toolkit/Tone.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <string_view>
#include <variant>

namespace kestrelane {

// The system symbols of the views, each an SVG drawn for this project and
// looked up by its name ("shield.fill", "calendar", "checkmark.circle.fill").
// The files live in ui/toolkit/symbols/<name>.svg: 24 x 24, black is ink and
// white punches holes; the toolkit tints the ink with the colour asked for.
//
// Pass symbol names as string literals at the call, so that the symbol test
// (which scans the sources for these calls) checks that each one exists.

// The symbol to draw for `name` in a window laid out in `direction`: one
// that points the way text reads ("arrow.right", "chevron.right") turns round
// in a right-to-left window; any other is itself.
std::string_view symbolForDirection(std::string_view name, Qt::LayoutDirection direction);

// True when a symbol of that name exists.
bool hasSymbol(std::string_view name);

// The symbol drawn at `size` (device-independent pixels) in `color`, for a
// screen of `devicePixelRatio`. A null pixmap for an unknown name.
QPixmap symbolPixmap(std::string_view name, int size, const QColor& color,
                     qreal devicePixelRatio = 1.0);

// An icon of the symbol for buttons, actions, list rows and the tray. A tone
// is resolved against the application palette each time the icon is drawn,
// so the icon follows a change between light and dark appearance; disabled
// icons are drawn faded, selected ones in the highlighted-text colour.
QIcon symbolIcon(std::string_view name, Tone tone = Tone::primary);
QIcon symbolIcon(std::string_view name, const QColor& color);

// An icon of a symbol that shows a state rather than offering an action (a
// completed task's check mark on its disabled button): drawn in its tone
// whether its button is enabled or not.
QIcon stateSymbolIcon(std::string_view name, Tone tone);

// Every symbol name there is, sorted.
QStringList allSymbolNames();

} // namespace kestrelane
