#include "FutureChain.h"

namespace kestrelane {

QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QFuture<void> andThen(QFuture<void> first, QObject* context, std::function<QFuture<void>()> next) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> result = promise->future();
    promise->start();
    first.then(context, [context, next = std::move(next), promise] {
        next().then(context, [promise] { promise->finish(); });
    });
    return result;
}

} // namespace kestrelane
