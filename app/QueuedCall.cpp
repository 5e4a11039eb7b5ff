/*
 * Queues `call` on `context`'s thread. The caller and the queued lambda are bracketed with
 * hand-off and take-over marks on `context`.
 */
#include "app/QueuedCall.h"

#include "core/support/ThreadHandOff.h"

#include <QMetaObject>

namespace kestrelane {

void queueCall(QObject* context, std::function<void()> call, Qt::ConnectionType type) {
    // Marked before queuing, since the call may start before invokeMethod returns.
    handOff(context);
    QMetaObject::invokeMethod(
        context,
        [context, call = std::move(call)] {
            takeOver(context);
            call();
            handOff(context);
        },
        type);
    takeOver(context);
}

} // namespace kestrelane
