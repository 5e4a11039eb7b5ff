#pragma once

class QMessageBox;

namespace kestrelane {

// Makes a message box read as an alert of this app: its text (the question
// asked) as the primary text in the headline style above its informative
// text (a lone message stays body text), and the box wide enough for its window title and for
// a short message to stay on one line; a long message wraps at a comfortable
// width. Call again after the texts change.
void fitAlert(QMessageBox& box);

} // namespace kestrelane
