#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kestrelane {

// One app per user. The first start listens on a per-user local socket; a
// later start connects to it, asks the running app to show its window, and
// ends. A socket left behind by a crashed app is removed by the next start
// (nothing answers on it). The socket is open to its user only, and a start
// talks only to a server run by the same user.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        first,          // this process is the app; it listens for later starts
        alreadyRunning, // another app of this user runs and was asked to show itself
        unavailable,    // no socket could be used; this process runs on alone
    };

    // $XDG_RUNTIME_DIR/kestrelane-<uid>.socket, or kestrelane-<uid>.socket in
    // the temporary folder when XDG_RUNTIME_DIR is unset.
    static QString defaultServerName();

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);

    // Becomes the running app or hands over to the one that runs. Waits a
    // little (start-up only).
    Claim claim();

    const QString& serverName() const { return serverName_; }

signals:
    // A later start asked this app to show its window.
    void showRequested();

private:
    bool askRunningToShow();
    void serve();

    QString serverName_;
    QLocalServer server_;
};

} // namespace kestrelane
