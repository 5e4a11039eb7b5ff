#pragma once

#include "core/support/FileDescriptor.h"

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kestrelane {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread, so that the
// app ends through its event loop (windows closed, model and core thread shut
// down in order) instead of dying inside a signal handler. The handler only
// writes a byte to a pipe; the event loop reads it. One instance at a time;
// the previous handlers come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void()> onSignal_;
    FileDescriptor writeEnd_; // the handler's
    FileDescriptor readEnd_;  // the event loop's
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kestrelane
