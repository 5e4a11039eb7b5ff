#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <functional>
#include <memory>

namespace kestrelane {

// A finished future, for steps that have nothing to wait for.
QFuture<void> finishedFuture();

// Calls `handler` with `future` on `context`'s thread once the future has
// finished, always from the event loop (never inside this call, even when it
// is finished already). Nothing is called once `context` is gone. Unlike
// QFuture::then, a context destroyed before the future finishes is no error.
// Call on `context`'s thread.
template <class T, class Handler>
void whenFinished(QFuture<T> future, QObject* context, Handler handler) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         handler(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

// Runs `next` on `context`'s thread once `first` has finished; the returned
// future finishes when the future `next` returned has finished. Should the
// context go away first, the returned future is cancelled (and finished).
QFuture<void> andThen(QFuture<void> first, QObject* context, std::function<QFuture<void>()> next);

} // namespace kestrelane
