#pragma once

#include "core/support/FileDescriptor.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace kestrelane {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread, so that the
// app ends through its event loop (windows closed, model and core thread shut
// down in order) instead of dying inside a signal handler. The handler only
// writes a byte to a pipe; the event loop reads it.
//
// A signal is honoured also while the GUI thread is busy and its event loop
// does not turn: a watchdog thread waits `grace` for the event loop to take
// the signal up, and otherwise ends the process as the signal would have
// (every file the programs write is replaced atomically, so an end at any
// moment leaves each whole). One instance at a time; the previous handlers
// come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultGrace{3000};

    // What the watchdog does with a signal the event loop left unanswered;
    // by default, say so on standard error and end the process by that
    // signal.
    using Unanswered = std::function<void(int signal)>;

    explicit TerminationSignals(std::function<void()> onSignal,
                                std::chrono::milliseconds grace = defaultGrace,
                                Unanswered unanswered = {}, QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The default end: the signal's own, as if no handler had been set.
    static void endBySignal(int signal);

    // A connected pair: the signal handler writes to one end, a reader waits
    // on the other.
    struct Pair {
        FileDescriptor writeEnd;
        FileDescriptor readEnd;
    };

private:
    void watch();

    std::function<void()> onSignal_;
    std::chrono::milliseconds grace_;
    Unanswered unanswered_;
    // The event loop's pipe, the watchdog's, and the one that stops it.
    Pair signals_;
    Pair watchdogPair_;
    Pair stop_;
    QSocketNotifier* notifier_ = nullptr;
    // How many signals the event loop has taken up.
    std::mutex mutex_;
    std::condition_variable answeredChanged_;
    long answered_ = 0;
    bool stopping_ = false;
    std::thread watchdog_;
};

} // namespace kestrelane
