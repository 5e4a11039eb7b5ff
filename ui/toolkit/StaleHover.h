#pragma once

class QWidget;

namespace kestrelane {

// Takes the hover look off `root` and the widgets in it that the pointer is
// no longer over. The pointer's leave events are lost while a drag runs its
// own event loop, and rows moved under a still pointer get none: a button
// would keep its hover box until the pointer came back to it.
void clearStaleHover(QWidget* root);

} // namespace kestrelane
