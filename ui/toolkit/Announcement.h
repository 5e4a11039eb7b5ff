#pragma once

class QString;
class QWidget;

namespace kestrelane {

// Tells assistive technology `text`, news about `about` (the control with
// the keyboard focus, where a screen reader listens), without moving the
// focus: a screen reader speaks it once. Where this Qt has no announcement
// event for AT-SPI, the news becomes the control's description until the
// focus leaves it (screen readers speak a change of the focused control's
// description); the description it had comes back then.
void announce(QWidget* about, const QString& text);

} // namespace kestrelane
