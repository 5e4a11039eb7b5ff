/*
 * Chains void futures on a QObject's thread, giving one future that is already finished and one
 * that finishes after two steps run in turn.
 */
#include "app/FutureChain.h"

namespace kestrelane {

QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QFuture<void> andThen(QFuture<void> first, QObject* context, std::function<QFuture<void>()> next) {
    // The promise is shared so that it outlives this call until the inner handler finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> result = promise->future();
    promise->start();
    whenFinished(std::move(first), context,
                 [context, next = std::move(next), promise](const QFuture<void>&) {
                     whenFinished(next(), context,
                                  [promise](const QFuture<void>&) { promise->finish(); });
                 });
    return result;
}

} // namespace kestrelane
