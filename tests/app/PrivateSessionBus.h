#pragma once

#include "tests/testing/TemporaryDirectory.h"

#include <QDBusConnection>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QProcess;

namespace kestrelane::testing {

// A session bus of the test's own: a dbus-daemon on a socket in a temporary
// folder, with HOME and the XDG folders pointed there too. It knows no
// services to start but `activatable` (whose programs fail to start), so only
// what a test registers runs on it. Stopped, with every connection made
// through it, when the value goes away.
class PrivateSessionBus {
public:
    // Throws std::runtime_error when the daemon cannot be started.
    explicit PrivateSessionBus(const std::vector<std::string>& activatable = {});
    ~PrivateSessionBus();

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const QString& address() const { return address_; }
    // A new connection of its own to the bus.
    QDBusConnection connect();

private:
    TemporaryDirectory folder_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    std::vector<QString> connectionNames_;
};

} // namespace kestrelane::testing
