#pragma once

#include <QObject>
#include <functional>

namespace kestrelane {

// Runs `call` on `context`'s thread from its event loop; `type` is
// Qt::QueuedConnection, or Qt::BlockingQueuedConnection to wait for it. What
// the caller wrote before happens before `call` runs, and (when waiting) what
// `call` wrote happens before this returns. Every call one of our threads
// queues for another goes through here, the one place that names the hand-off
// for ThreadSanitizer (support/ThreadHandOff.h).
void queueCall(QObject* context, std::function<void()> call, Qt::ConnectionType type);

} // namespace kestrelane
