#pragma once

#include <QObject>
#include <functional>
#include <utility>

namespace kestrelane {

// Turns the model's publications into at most one refresh per event-loop
// turn: a heartbeat publishes several properties one after another, and the
// page should update its widgets once, after the last of them.
//
//   coalescer_ = new UpdateCoalescer(&model, &Model::changed, [this] { refresh(); }, this);
//
// The refresh runs from the event loop, never inside a model call; it stops
// when the coalescer (usually a child of the page) is destroyed.
class UpdateCoalescer : public QObject {
    Q_OBJECT

public:
    // Follows `signal` of `source` (usually the model's changed()).
    template <typename Source, typename Signal>
    UpdateCoalescer(const Source* source, Signal signal, std::function<void()> refresh,
                    QObject* parent)
        : UpdateCoalescer(std::move(refresh), parent) {
        connect(source, signal, this, &UpdateCoalescer::schedule);
    }
    // Follows nothing yet; call schedule() or connect signals to it.
    UpdateCoalescer(std::function<void()> refresh, QObject* parent);

    // True while a refresh is due at the next turn of the event loop.
    bool isPending() const { return pending_; }

public slots:
    // Asks for a refresh at the next turn of the event loop (once, however
    // often it is asked before then).
    void schedule();
    // Refreshes at once (and drops a refresh that was due).
    void flush();

private:
    std::function<void()> refresh_;
    bool pending_ = false;
};

} // namespace kestrelane
