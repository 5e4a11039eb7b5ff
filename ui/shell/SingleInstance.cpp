#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrelane {

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int answerTimeoutMs = 3000;
const QByteArray showRequest = "show\n";
const QByteArray showAnswer = "shown\n";

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                   &credentials, &length) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

} // namespace

QString SingleInstance::defaultServerName() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder =
        runtime.isEmpty() || !QDir::isAbsolutePath(runtime) ? QDir::tempPath() : runtime;
    return folder + QStringLiteral("/kestrelane-") + QString::number(getuid()) +
           QStringLiteral(".socket");
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

SingleInstance::Claim SingleInstance::claim() {
    // Two starts at the same moment take turns; a lock of a crashed start is
    // recognised as stale (its process is gone) and taken over.
    QLockFile lock(serverName_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(std::chrono::seconds(10));
    const bool locked = lock.tryLock(std::chrono::seconds(5));

    if (askRunningToShow()) {
        return Claim::alreadyRunning;
    }
    // Nothing answers: whatever socket file is left is stale.
    QLocalServer::removeServer(serverName_);
    const bool listening = server_.listen(serverName_);
    if (locked) {
        lock.unlock();
    }
    return listening ? Claim::first : Claim::unavailable;
}

bool SingleInstance::askRunningToShow() {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    if (peerUser(socket) != getuid()) {
        // Someone else's socket under our name: never hand over to it.
        return false;
    }
    socket.write(showRequest);
    socket.waitForBytesWritten(connectTimeoutMs);
    // The answer only says the request arrived; a running app that does not
    // answer in time is still the running app.
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(answerTimeoutMs)) {
        answer += socket.readAll();
    }
    return true;
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) {
                    socket->abort(); // not one of ours
                }
                return;
            }
            const QByteArray request = socket->readLine(64);
            if (request == showRequest) {
                socket->write(showAnswer);
                socket->flush();
                emit showRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace kestrelane
