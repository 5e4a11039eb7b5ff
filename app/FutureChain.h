#pragma once

#include "app/ErrorKind.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

// What an engine call on the core thread gave: a value, or the user-facing
// message of the error it threw and that error's kind. Never dropped unread: a
// failure left unlooked-at is a failure the user never hears of.
template <class T>
struct [[nodiscard]] Outcome {
    std::optional<T> value;
    std::string error;
    ErrorKind errorKind = ErrorKind::other; // meaningless on success

    bool succeeded() const { return value.has_value(); }
    static Outcome success(T v) { return {std::move(v), {}, ErrorKind::other}; }
    static Outcome failure(std::string message, ErrorKind kind = ErrorKind::other) {
        return {std::nullopt, std::move(message), kind};
    }
};

template <>
struct [[nodiscard]] Outcome<void> {
    bool ok = true;
    std::string error;
    ErrorKind errorKind = ErrorKind::other; // meaningless on success

    bool succeeded() const { return ok; }
    static Outcome success() { return {true, {}, ErrorKind::other}; }
    static Outcome failure(std::string message, ErrorKind kind = ErrorKind::other) {
        return {false, std::move(message), kind};
    }
};

// Runs `call` and turns an exception into its user-facing message and kind.
template <class Call>
auto capture(Call&& call) -> Outcome<std::invoke_result_t<Call&>> {
    using T = std::invoke_result_t<Call&>;
    try {
        if constexpr (std::is_void_v<T>) {
            call();
            return Outcome<void>::success();
        } else {
            return Outcome<T>::success(call());
        }
    } catch (const std::exception& error) {
        return Outcome<T>::failure(userMessageOf(error), errorKindOf(error));
    }
}

} // namespace kestrelane
