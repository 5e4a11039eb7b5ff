#pragma once

class QWidget;

namespace kestrelane {

// A control that is about to be hidden or disabled while it (or a widget
// inside it) has the keyboard focus would send the focus on along the focus
// chain, wherever that leads: a text field, a switch whose Space undoes what
// the user just did. handOverFocus() moves it to `successor` first, the
// control that takes the leaving one's place; it does nothing when the focus
// is elsewhere or `successor` cannot take it. True when it moved the focus.
bool handOverFocus(const QWidget* leaving, QWidget* successor);

} // namespace kestrelane
