/*
 * Defers a refresh to the next event-loop turn, and runs it at most once however often schedule()
 * is called before then.
 */
#include "ui/toolkit/UpdateCoalescer.h"

#include <QMetaObject>

namespace kestrelane {

UpdateCoalescer::UpdateCoalescer(std::function<void()> refresh, QObject* parent)
    : QObject(parent), refresh_(std::move(refresh)) {}

void UpdateCoalescer::schedule() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Skipped when flush() ran in between and cleared the flag, so a due refresh never
            // runs twice.
            if (pending_) {
                flush();
            }
        },
        Qt::QueuedConnection);
}

void UpdateCoalescer::flush() {
    pending_ = false;
    refresh_();
}

} // namespace kestrelane
