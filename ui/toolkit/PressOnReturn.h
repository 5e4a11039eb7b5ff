#pragma once

class QAbstractButton;

namespace kestrelane {

// Lets Return and Enter press `button` while it has the keyboard focus, as
// Space does (outside dialogs, Qt's buttons take only Space).
void pressOnReturn(QAbstractButton* button);

} // namespace kestrelane
