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

    // Where the socket (and the lock beside it, "<socket>.lock") lives.
    struct Location {
        QString serverName; // empty when no safe place was found
        QString problem;    // then, why: a message for the user
    };

    // In $XDG_RUNTIME_DIR, the user's own private folder, as
    // "kestrelane-<uid>.socket". Without one (unset, empty or relative), in a
    // folder "kestrelane-<uid>" of `temporaryFolder` that the user owns and
    // nobody else may enter (0700), made when missing, as "kestrelane.socket".
    // A shared temporary folder lets anyone plant a name there first, so a
    // folder that is not a real folder, belongs to another account or is open
    // to others is refused: the app then starts without the one-app check.
    static Location locate(const QString& runtimeFolder, const QString& temporaryFolder);
    // locate() with XDG_RUNTIME_DIR and the system's temporary folder.
    static Location defaultLocation();

    // An empty `serverName` claims nothing: the process runs on alone.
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
