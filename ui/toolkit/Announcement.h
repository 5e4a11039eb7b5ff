#pragma once

class QString;
class QWidget;

namespace kestrelane {

// Tells assistive technology `text`, news about `about` (the control with
// the keyboard focus, where a screen reader listens), without moving the
// focus: a screen reader speaks it once. Where this Qt has no announcement
// event for AT-SPI, the news follows the control's own name until the focus
// leaves it (a screen reader speaks a change of the focused control's name);
// its own name comes back then.
void announce(QWidget* about, const QString& text);

} // namespace kestrelane
